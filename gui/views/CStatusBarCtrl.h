#pragma once

#include <vector>

#include <QIcon>
#include <QStatusBar>
#include <QString>

class QEvent;
class QLabel;
class QPaintEvent;
class QResizeEvent;

// A status bar of fixed parts, each given by its right edge; -1 reaches the window's edge.
// The bar draws its parts itself, as a native one does: each part is a sunken box from the
// edge of the part before it to 2 pixels short of its own edge. Its icon and its text are
// labels inside the box, cut at its frame; the last part's text stops short of the size grip.
class CStatusBarCtrl : public QStatusBar {
public:
    // The gap between two parts' boxes.
    static constexpr int kPartGap = 2;
    static constexpr int kIconSize = 16;

    explicit CStatusBarCtrl(QWidget* parent);

    // widestTexts[i], when given, is the longest text part i shows: a part too narrow for it
    // (and an icon) grows, and the parts right of it move along.
    void SetParts(const std::vector<int>& rightEdges, const std::vector<QString>& widestTexts = {});
    int PartCount() const { return static_cast<int>(parts_.size()); }
    void SetText(int part, const QString& text);
    QString Text(int part) const;
    // An empty icon removes it.
    void SetIcon(int part, const QIcon& icon);
    bool HasIcon(int part) const;
    void SetTipText(int part, const QString& text);
    QString TipText(int part) const;
    // The box of part in the bar's coordinates, its frame included; empty for no such part.
    QRect PartRect(int part) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Part {
        int right; // -1: the bar's right edge
        QLabel* icon;
        QLabel* text;
        QString tip;
    };
    bool Valid(int part) const { return part >= 0 && part < PartCount(); }
    int PartAt(const QPoint& point) const;
    // Puts each part's labels inside its box.
    void PlaceLabels();
    // Where the texts end at the right: short of the size grip, where there is one.
    int TextEnd() const;

    std::vector<Part> parts_;
};
