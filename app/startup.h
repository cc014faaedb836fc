#pragma once

class QApplication;

// Title, style, icon and Qt's own Russian texts: everything the application object needs before the window.
void PrepareApplication(QApplication &app);
