#pragma once
// The program's own pictures, drawn at run time so that they stay sharp at any scale.

#include <QIcon>
#include <QPixmap>

QPixmap StartPicture(int size = 16); // a green triangle pointing right
QPixmap BackPicture(int size = 24);  // a white arrow pointing left on a green disc
QPixmap NextPicture(int size = 24);  // a white arrow pointing right on a green disc
QPixmap SavePicture(int size = 24);  // a blue floppy disk
QPixmap AppPicture(int size);
QIcon AppIcon();
