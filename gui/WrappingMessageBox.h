#pragma once

#include <QMessageBox>

class QLabel;

// A message box whose text is shown whole however it wraps: a run without a break, such as a
// long path, breaks where it must instead of running past the box's edge, and the box is as
// tall as the wrapped text is drawn.
class WrappingMessageBox : public QMessageBox {
public:
    WrappingMessageBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons,
                       QWidget* parent);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Lets the label's lines break inside a word; false when its text is not wrapped.
    bool BreakAnywhere();
    void FitText();

    QLabel* label_ = nullptr;
    // The label may lay its text out again before its next paint.
    bool relaidOut_ = true;
};
