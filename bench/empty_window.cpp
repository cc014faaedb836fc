// The baseline for start-up time and memory: the toolkit alone, showing one window of the main window's
// collapsed size, place and style, and nothing else.

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QWidget window;
    window.move(201, 109);
    window.setFixedSize(592, 176);
    window.show();
    return app.exec();
}
