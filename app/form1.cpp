#include "app/form1.h"

#include "app/widgets.h"
#include "content/questions.h"
#include "content/typology.h"
#include "diag/panel.h"
#include "flow/navigation.h"
#include "flow/state.h"
#include "results/resultlog.h"
#include "results/saving.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

TForm1::TForm1(QWidget *parent)
    : QWidget(parent)
{
    BuildDesign();
    ConnectEvents();
    FormCreate();
}

void TForm1::ConnectEvents()
{
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Shape1, &TShape::contextPopup, this, &TForm1::Shape1ContextPopup);
    connect(Shape2, &TShape::contextPopup, this, &TForm1::Shape2ContextPopup);
    Label[1]->installEventFilter(this);
}

void TForm1::FormCreate()
{
    ComposeLogPath();
    AddListItem(AnswerListHeader());
    LoadQuestions([this](int n) { AddListItem(AnswerListLine(n)); });
    LoadTypology();
    SetHeight(CollapsedHeight);
    answers.fill(false);
}

void TForm1::FormClose()
{
    CloseLog();
}

void TForm1::Button1Click()
{
    const SpokenFocus before = FocusAsSpoken();
    StartTest(*this);
    KeepFocusOnAShownControl();
    DescribeNext();
    AnnounceFocusIfChanged(before);
}

void TForm1::Button2Click()
{
    const SpokenFocus before = FocusAsSpoken();
    NextPress(*this);
    KeepFocusOnAShownControl();
    DescribeNext();
    AnnounceFocusIfChanged(before);
}

void TForm1::Button3Click()
{
    const SpokenFocus before = FocusAsSpoken();
    BackPress(*this);
    KeepFocusOnAShownControl();
    DescribeNext();
    AnnounceFocusIfChanged(before);
}

void TForm1::Button4Click()
{
    SaveResults(*this);
    KeepFocusOnAShownControl();
}

void TForm1::Label1Click()
{
    OpenPanel(*this);
}

void TForm1::Shape1ContextPopup()
{
    OpenPanelIfAccessName(*this);
}

void TForm1::Shape2ContextPopup()
{
    ClosePanel(*this);
}

void TForm1::KeepFocusOnAShownControl()
{
    // A button may hide the control that has the focus while no other control is shown yet; a hidden
    // focused button would still take Enter and Space.
    QWidget *focused = focusWidget();
    if (!focused || focused->isVisible())
        return;
    if (LabeledEdit1->isVisible())
        LabeledEdit1->setFocus();
    else
        focusNextChild();
    if (focusWidget() == focused)
        focused->clearFocus();
}

void TForm1::keyPressEvent(QKeyEvent *event)
{
    // A focused button takes Enter itself; Enter anywhere else presses Next while it is shown.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (Button2->isVisible())
            Button2->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label[1] && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && Label[1]->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        Label1Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ApplyOuterHeight();
}

void TForm1::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // The frame is known only once the window manager has framed the window.
    ApplyOuterHeight();
}

int TForm1::ClientHeightFor(int outerHeight, int frameHeight)
{
    constexpr int ButtonsBottom = 161;  // the test's controls end above this row
    constexpr int PanelTop = 176;       // the diagnostic panel starts at this row
    constexpr int PanelBottom = 450;    // and ends above this one
    const int client = outerHeight - frameHeight;
    if (outerHeight <= CollapsedHeight)
        return qBound(ButtonsBottom + 1, client, PanelTop);
    return qMax(client, PanelBottom + 1);
}

void TForm1::ApplyOuterHeight()
{
    const int frame = isVisible() ? frameGeometry().height() - geometry().height() : 0;
    const int client = ClientHeightFor(outerHeight_, frame);
    if (height() != client || minimumHeight() != client)
        setFixedSize(width(), client);
}
