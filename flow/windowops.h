#pragma once
// The window operations: the only ways in which the test flow, the result files and the diagnostic
// panel change or read the main window. The real window implements them with widgets; tests may
// implement them with a recording model.

#include <QString>

#include <optional>

// Controls that the flow shows and hides.
enum class Control { Memo1, LabeledEdit1, RadioGroup1, RadioButton1, RadioButton2, Button1, Button2, Button3, Button4 };

enum class LabelColor { Black, Red, ButtonText };

// The outer heights of the main window, title bar and frame included.
inline constexpr int CollapsedHeight = 200;
inline constexpr int ExpandedHeight = 490;

struct SaveChoice {
    QString path;
    int filterIndex = 1; // 1: full result, 2: short result
};

class WindowOps {
public:
    virtual void SetCaption(const QString &text) = 0;
    virtual void SetHeight(int outerHeight) = 0;
    virtual void Repaint() = 0;
    virtual void SetVisible(Control control, bool visible) = 0;

    virtual void SetMemoHeight(int height) = 0;
    virtual void ClearMemo() = 0;
    virtual void AddMemoLine(const QString &text) = 0;
    virtual void BeginMemoUpdate() = 0;
    virtual void EndMemoUpdate() = 0;
    virtual void SetMemoText(const QString &text) = 0;

    // LabeledEdit1's text, blanks included.
    virtual QString NameText() const = 0;

    virtual void SetGroupCaption(const QString &text) = 0;
    // which: 1 for RadioButton1, 2 for RadioButton2.
    virtual void SetAnswerCaption(int which, const QString &text) = 0;
    virtual bool AnswerChecked(int which) const = 0;
    virtual void CheckAnswer(int which) = 0;
    virtual void FocusAnswer(int which) = 0;

    // Label1 to Label17 by number.
    virtual void SetLabelCaption(int number, const QString &text) = 0;
    virtual void SetLabelColor(int number, LabelColor color) = 0;
    // CheckBox1 to CheckBox128 by number.
    virtual void SetGridBox(int number, bool checked) = 0;

    virtual void AddListItem(const QString &text) = 0;
    virtual void SetListChecked(int index, bool checked) = 0;
    virtual void SetProgress(int position) = 0;

    // The modal save dialog; nothing when the user cancels.
    virtual std::optional<SaveChoice> ExecuteSaveDialog() = 0;
    // Modal box captioned with the application's title and one OK button.
    virtual void ShowMessage(const QString &text) = 0;
    // As ShowMessage, for a failure the user has to act on.
    virtual void ShowWarning(const QString &text) = 0;

protected:
    ~WindowOps() = default;
};
