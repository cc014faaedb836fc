#include "app/form1.h"
#include "app/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    PrepareApplication(app);
    TForm1 Form1;
    Form1.show();
    return app.exec();
}
