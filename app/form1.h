#pragma once
// The main window: builds the controls of the design, forwards their events to the test flow, the result
// files and the diagnostic panel, and implements the window operations those use. No test logic lives here.

#include "flow/windowops.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TShape;

// The height of an item of the answer list.
inline constexpr int ListItemHeight = 14;

class TForm1 : public QWidget, public WindowOps {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);

    // The design's controls, under their design names.
    QPlainTextEdit *Memo1 = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QLineEdit *LabeledEdit1 = nullptr;
    QLabel *LabeledEdit1Label = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    TShape *Shape1 = nullptr;
    TShape *Shape2 = nullptr;
    QLabel *StaticText1 = nullptr;
    QLabel *StaticText2 = nullptr;
    std::array<QLabel *, 18> Label{};         // Label1 to Label17; Label[r + 1] names typeTable row r
    std::array<QCheckBox *, 129> CheckBox{}; // CheckBox1 to CheckBox128
    QListWidget *CheckListBox1 = nullptr;
    QFileDialog *SaveDialog1 = nullptr; // made at its first use

    // Event handlers.
    void FormCreate();
    void FormClose();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Label1Click();
    void Shape1ContextPopup();
    void Shape2ContextPopup();

    // WindowOps.
    void SetCaption(const QString &text) override;
    void SetHeight(int outerHeight) override;
    void Repaint() override;
    void SetVisible(Control control, bool visible) override;
    void SetMemoHeight(int height) override;
    void ClearMemo() override;
    void AddMemoLine(const QString &text) override;
    void BeginMemoUpdate() override;
    void EndMemoUpdate() override;
    void SetMemoText(const QString &text) override;
    QString NameText() const override;
    void SetGroupCaption(const QString &text) override;
    void SetAnswerCaption(int which, const QString &text) override;
    bool AnswerChecked(int which) const override;
    void CheckAnswer(int which) override;
    void FocusAnswer(int which) override;
    void SetLabelCaption(int number, const QString &text) override;
    void SetLabelColor(int number, LabelColor color) override;
    void SetGridBox(int number, bool checked) override;
    void AddListItem(const QString &text) override;
    void SetListChecked(int index, bool checked) override;
    void SetProgress(int position) override;
    std::optional<SaveChoice> ExecuteSaveDialog() override;
    void ShowMessage(const QString &text) override;
    void ShowWarning(const QString &text) override;

    // The client height that an outer height gives with the current frame, kept within the limits
    // that show the test's controls when collapsed and the whole panel when expanded.
    static int ClientHeightFor(int outerHeight, int frameHeight);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildDesign();
    void ConnectEvents();
    void ApplyOuterHeight();
    void KeepFocusOnAShownControl();
    QRadioButton *Answer(int which) const;

    // Accessible names and descriptions, for screen readers: what the design's texts do not say.
    static void PresentAsMainWindow();
    void NameControls();
    void NameGridRow(int row);
    void NameLabel1();
    void NameProgress();
    void NameMemoAfter(const QString &caption);
    void DescribeNext();
    // What a screen reader says of the focused control, and a new announcement when a press changed it
    // but left the focus where it was.
    struct SpokenFocus {
        QWidget *widget = nullptr;
        QString caption, name, description;
        bool operator==(const SpokenFocus &) const = default;
    };
    SpokenFocus FocusAsSpoken() const;
    void AnnounceFocusIfChanged(const SpokenFocus &before);

    int outerHeight_ = CollapsedHeight;
    QString startCaption_; // the design's captions, which the accessible names tell apart
    QString debugCaption_;
    SaveChoice lastSave_{QStringLiteral("testresult.txt"), 1};
};
