// A second baseline for start-up: the empty window plus one label in the main window's font, the least
// that shows text. The difference to the empty window is the cost of the font system alone.

#include <QApplication>
#include <QLabel>
#include <QStyleFactory>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QWidget window;
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    window.setFont(font);
    auto *label = new QLabel(QStringLiteral("Ваше имя:"), &window);
    label->move(143, 84);
    label->adjustSize();
    window.move(201, 109);
    window.setFixedSize(592, 176);
    window.show();
    return app.exec();
}
