// What a screen reader reads: accessible names and descriptions where the controls' texts say too little.
// Qt sends the change events itself; nothing here changes what is drawn.

#include "app/form1.h"
#include "app/widgets.h"
#include "content/typology.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>

namespace {

// The pole that a ticked box of each grid column stands for: R, S, e, E, then s, q, c, p.
constexpr const char *columnMeaning[DichotomyCount] = {
    "рациональный", "сенсорный", "этический", "экстраверт", "статик", "квестим", "конструктивист", "позитивист",
};

// A top-level plain widget would be a "filler"; screen readers expect the main window to be a frame.
QAccessibleInterface *MainWindowAccessible(const QString &, QObject *object)
{
    if (auto *form = qobject_cast<TForm1 *>(object))
        return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

} // namespace

void TForm1::PresentAsMainWindow()
{
    // Before the window's first accessibility event: Qt keeps the interface it makes then.
    static const bool installed = (QAccessible::installFactory(MainWindowAccessible), true);
    Q_UNUSED(installed);
}

void TForm1::NameControls()
{
    startCaption_ = windowTitle();
    debugCaption_ = Label[1]->text();

    // Until the first question the frame and the answers hold their design names as texts.
    SetAccessibleName(RadioGroup1, QStringLiteral("Вопрос"));
    SetAccessibleName(RadioButton1, QStringLiteral("Первый ответ"));
    SetAccessibleName(RadioButton2, QStringLiteral("Второй ответ"));

    NameMemoAfter(windowTitle());
    SetAccessibleName(Memo1->viewport(), QStringLiteral("Область просмотра"));
    SetAccessibleName(Memo1->verticalScrollBar(), QStringLiteral("Прокрутка текста по вертикали"));
    SetAccessibleName(Memo1->verticalScrollBar()->parentWidget(), QStringLiteral("Полоса вертикальной прокрутки"));
    SetAccessibleName(Memo1->horizontalScrollBar(), QStringLiteral("Прокрутка текста по горизонтали"));
    SetAccessibleName(Memo1->horizontalScrollBar()->parentWidget(), QStringLiteral("Полоса горизонтальной прокрутки"));

    SetAccessibleDescription(Button4, QStringLiteral("Сохранить результат теста в файл"));
    NameProgress();
    // Named by what a right click on them does; the green circle's hint stays its description.
    SetAccessibleName(Shape1, QStringLiteral("Открыть диагностическую панель"));
    SetAccessibleName(Shape2, QStringLiteral("Закрыть диагностическую панель"));
    SetAccessibleName(StaticText1, QStringLiteral("Основные дихотомии"));
    SetAccessibleName(StaticText2, QStringLiteral("Дополнительные дихотомии"));
    NameLabel1();
    for (int row = 1; row <= TypeCount; ++row)
        NameGridRow(row);
    SetAccessibleName(CheckListBox1, QStringLiteral("Ответы"));
}

// Each box by its column's letter and pole and by the type that its row's label shows.
void TForm1::NameGridRow(int row)
{
    const QString type = Label[row + 1]->text();
    for (int column = 0; column < DichotomyCount; ++column) {
        QCheckBox *box = CheckBox[TypeCount * column + row];
        SetAccessibleName(box, QStringLiteral("%1, %2: %3").arg(box->text(), QString::fromUtf8(columnMeaning[column]), type));
    }
}

void TForm1::NameLabel1()
{
    const QString name = QStringLiteral("Отладочная информация");
    const QString text = Label[1]->text();
    SetAccessibleName(Label[1], text == debugCaption_ ? name : name + QStringLiteral(": ") + text);
}

void TForm1::NameProgress()
{
    const int position = ProgressBar1->value();
    SetAccessibleName(ProgressBar1, position == 0
                                        ? QStringLiteral("тест не начат")
                                        : QStringLiteral("вопрос %1 из %2").arg(position).arg(ProgressBar1->maximum()));
}

TForm1::SpokenFocus TForm1::FocusAsSpoken() const
{
    QWidget *focused = QAccessible::isActive() ? focusWidget() : nullptr;
    QAccessibleInterface *iface = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
    if (!iface)
        return {};
    return {focused, windowTitle(), iface->text(QAccessible::Name), iface->text(QAccessible::Description)};
}

// Enter on an answer, or Next during the walk-through, shows something new while the focus stays. Qt 6.4
// reports the changed name and description without their texts, which screen readers cannot use, and a
// screen reader ignores a second focus event for the object it is on. So the control is published as a
// new accessible object, and that object takes the focus.
void TForm1::AnnounceFocusIfChanged(const SpokenFocus &before)
{
    const SpokenFocus after = FocusAsSpoken();
    if (!after.widget || after.widget != before.widget || after == before)
        return;
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(after.widget)));
    QAccessibleEvent focus(after.widget, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

// The memo shows the greeting under the start caption, a pole's description under that pole's title, and
// the result under the result caption.
void TForm1::NameMemoAfter(const QString &caption)
{
    QString name;
    if (caption.startsWith(startCaption_))
        name = QStringLiteral("Начальный экран");
    else if (std::find(poleTitle.begin(), poleTitle.end(), caption) != poleTitle.end())
        name = QStringLiteral("Описание полюса «%1»").arg(caption);
    else
        name = caption;
    SetAccessibleName(Memo1, name);
}

// The memo is no Tab stop, so Next, the one button on the result and the poles, carries what the memo
// shows: a screen reader speaks it with Next when Next gets the focus or is announced anew, and again when
// the user asks where they are. Said as "shown", so that it is not heard as where Next leads.
void TForm1::DescribeNext()
{
    if (Memo1->isHidden() || Button2->isHidden()) {
        SetAccessibleDescription(Button2, QString());
        return;
    }
    QString shown = Memo1->accessibleName();
    if (!shown.isEmpty())
        shown.front() = shown.front().toLower();
    shown.replace(QStringLiteral(" - "), QStringLiteral(" — ")); // the caption's hyphen stands for a dash
    QString text = Memo1->toPlainText().simplified();
    // A description that begins in lower case goes on from the pole's title, as the eye reads it.
    const QString caption = windowTitle();
    if (!text.isEmpty() && text.front().isLower()
        && std::find(poleTitle.begin(), poleTitle.end(), caption) != poleTitle.end())
        text = caption + QStringLiteral(": ") + text;
    if (!text.isEmpty())
        shown += QStringLiteral(". ") + text;
    SetAccessibleDescription(Button2, QStringLiteral("Показано: ") + shown);
}
