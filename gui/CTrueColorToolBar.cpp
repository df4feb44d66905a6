/*
 * Builds the main window's toolbar from a fixed table of buttons and separators, and gives each
 * button an icon cut from image strips. AddMainButtons walks the table once, making one action per
 * command id and recording it in actions_ and its strip index in imageOf_. It then loads the
 * normal, hot and disabled strips. Each SetImageList call replaces one list and rebuilds every
 * button's icon through ApplyImages. The id-based accessors look buttons up in actions_, and a
 * hidden button tidies the separators again through ShowSeparators.
 */
#include "gui/CTrueColorToolBar.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QLayout>
#include <QWidget>

#include "gui/CommandIds.h"
#include "gui/ControlId.h"
#include "gui/ToolBarImages.h"

namespace {

// One toolbar entry; a zero id makes it a separator, and then image is its width rather than a
// strip index.
struct Button {
    int image; // a separator's width in pixels
    int id;    // 0: a separator
    bool hidden;
    bool check;
    const char* tip;
    // Capture buttons wait for a device.
    bool disabled = false;
};

// In toolbar order.
constexpr Button kButtons[] = {
    {0, command::kReset, false, false, "Deletes all currently registered packets"},
    {1, command::kOpenData, false, false, "Opens a stored session."},
    {2, command::kSaveData, false, false, "Saves the current session."},
    {2, 0, false, false, nullptr},
    {3, command::kTabs, false, true, "Show/hide the tabbed section at the bottom of the window"},
    {3, 0, false, false, nullptr},
    {4, command::kStart, false, false, "Starts the packet capturing (shortcut key: F5)", true},
    {5, command::kPause, false, false, "Pauses the packet capturing (shortcut key: F6)", true},
    {6, command::kFlushOnStart, false, true,
     "Causes previously captured packets to be deleted when the sniffer is started", true},
    {6, 0, false, false, nullptr},
    {7, command::kAutoScroll, false, true, "Enable or disable automatic scrolling."},
    {8, command::kSmallFont, false, true, "Enable or disable small font for the packet window"},
    {8, 0, false, false, nullptr},
    {9, command::kHardwareFcsFilter, true, true,
     "Enables hardware FCS filtering (all packets with FCS error are ignored)"},
    {10, command::kHardwareIncompleteFilter, true, true,
     "Enables hardware INCOMPLETE filtering (all Incomplete packets are ignored)"},
    {10, 0, false, false, nullptr},
};

} // namespace

// Fixes the toolbar in place as a bar of 16x16 icons with no text. Buttons are added later by
// AddMainButtons.
CTrueColorToolBar::CTrueColorToolBar(QWidget* parent) : QToolBar(parent)
{
    SetControlId(this, 131);
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Buttons stand side by side; only the separators part them.
    layout()->setSpacing(0);
}

// Meant to run once: a second call would append another full set of actions and rebind the ids in
// actions_ to the new ones.
void CTrueColorToolBar::AddMainButtons()
{
    for (const Button& button : kButtons) {
        if (button.id == 0) {
            // A separator's width is set on its widget; when widgetForAction gives none, the
            // separator keeps the style's width.
            QAction* separator = addSeparator();
            if (QWidget* widget = widgetForAction(separator))
                widget->setFixedWidth(button.image);
            continue;
        }
        // No text: the icon and tooltip are all a button shows, given ToolButtonIconOnly.
        QAction* action = addAction(QString());
        SetControlId(action, button.id);
        action->setToolTip(QString::fromLatin1(button.tip));
        action->setCheckable(button.check);
        action->setVisible(!button.hidden);
        action->setEnabled(!button.disabled);
        imageOf_[button.id] = button.image;
        const int id = button.id;
        // id is captured by value, so each button emits its own command id however the loop
        // variable changes.
        connect(action, &QAction::triggered, this, [this, id] { emit command(id); });
        // Keyed by id, so every lookup below (IsChecked, SetHidden, ButtonRect and so on) finds
        // this action.
        actions_[id] = action;
        if (QWidget* widget = widgetForAction(action))
            widget->setFixedSize(25, 22);
    }
    // Runs after all actions exist, because the hardware filter buttons start hidden and their
    // separators must be judged with them.
    ShowSeparators();
    LoadTrueColorBitmaps(kToolBarImageWidth, kToolBarBitmapId, kToolBarBitmapId, kToolBarDisabledBitmapId);
}

// With the table's order, the hidden FCS and Incomplete buttons leave separators of width 8 and 10
// side by side: the 8 is hidden when the 10 is reached, and the 10 stays shown.
void CTrueColorToolBar::ShowSeparators()
{
    // Of two separators with no shown button between them the first goes: the last one, the
    // widest, keeps the gap before whatever follows the buttons.
    QAction* open = nullptr;
    for (QAction* action : actions()) {
        if (action->isSeparator()) {
            if (open != nullptr)
                open->setVisible(false);
            action->setVisible(true);
            open = action;
        } else if (action->isVisible()) {
            // A shown button closes the run, so the next separator is kept beside the one before
            // it.
            open = nullptr;
        }
    }
}

// Earlier lists stay set when a later one fails, so a false result can leave normal images without
// hot ones.
bool CTrueColorToolBar::LoadTrueColorBitmaps(int imageWidth, int normalBitmap, int hotBitmap, int disabledBitmap)
{
    if (!SetImageList(kNormalImages, normalBitmap, imageWidth))
        return false;
    if (!SetImageList(kHotImages, hotBitmap, imageWidth))
        return false;
    if (disabledBitmap != 0 && !SetImageList(kDisabledImages, disabledBitmap, imageWidth))
        return false;
    return true;
}

bool CTrueColorToolBar::SetImageList(ImageListKind kind, int bitmapId, int imageWidth)
{
    // Checked before images_[kind] is touched, since the array has only three lists.
    if (kind < kNormalImages || kind > kDisabledImages || imageWidth <= 0)
        return false;
    QImage bitmap = ToolBarBitmap(bitmapId);
    if (bitmap.isNull() || bitmap.width() < imageWidth)
        return false;
    // ARGB32 gives every pixel four bytes, so each scan line can be read as QRgb values below.
    bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
    // The first pixel gives the ground colour, which the buttons' face shows through.
    const QRgb mask = bitmap.pixel(0, 0);
    for (int y = 0; y < bitmap.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x)
            if (line[x] == mask)
                line[x] = qRgba(0, 0, 0, 0);
    }
    std::vector<QPixmap> images;
    // Integer division drops a partial image at the right edge; for example a strip 170 pixels
    // wide with imageWidth 16 gives 10 images, and its last 10 columns are unused.
    const int count = bitmap.width() / imageWidth;
    images.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        images.push_back(QPixmap::fromImage(bitmap.copy(i * imageWidth, 0, imageWidth, bitmap.height())));
    images_[kind] = std::move(images);
    // Icons are rebuilt after each list, so after the normal list alone the buttons show only
    // normal images.
    ApplyImages();
    return true;
}

QPixmap CTrueColorToolBar::Image(ImageListKind kind, int index) const
{
    // Short-circuit order matters: ImageCount indexes images_[kind], so kind is range-checked
    // before it is called.
    if (kind < kNormalImages || kind > kDisabledImages || index < 0 || index >= ImageCount(kind))
        return {};
    return images_[kind][static_cast<size_t>(index)];
}

void CTrueColorToolBar::ApplyImages()
{
    // Every button's icon is made anew from whatever lists are set now; a missing image gives a
    // null pixmap and that mode is skipped.
    for (const auto& [id, index] : imageOf_) {
        QIcon icon;
        const QPixmap normal = Image(kNormalImages, index);
        const QPixmap hot = Image(kHotImages, index);
        const QPixmap disabled = Image(kDisabledImages, index);
        if (!normal.isNull()) {
            // The same pixmap for Off and On keeps a checked button's image unchanged.
            icon.addPixmap(normal, QIcon::Normal, QIcon::Off);
            icon.addPixmap(normal, QIcon::Normal, QIcon::On);
        }
        if (!hot.isNull()) {
            icon.addPixmap(hot, QIcon::Active, QIcon::Off);
            icon.addPixmap(hot, QIcon::Active, QIcon::On);
        }
        // Without a disabled list the style greys the normal image itself.
        if (!disabled.isNull()) {
            icon.addPixmap(disabled, QIcon::Disabled, QIcon::Off);
            icon.addPixmap(disabled, QIcon::Disabled, QIcon::On);
        }
        if (QAction* action = Action(id))
            action->setIcon(icon);
    }
}

// Null for an unknown id, which makes IsChecked false and the setters below do nothing.
QAction* CTrueColorToolBar::Action(int id) const
{
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

bool CTrueColorToolBar::IsChecked(int id) const
{
    QAction* action = Action(id);
    return action != nullptr && action->isChecked();
}

void CTrueColorToolBar::SetChecked(int id, bool on)
{
    if (QAction* action = Action(id))
        action->setChecked(on);
}

void CTrueColorToolBar::SetEnabled(int id, bool on)
{
    if (QAction* action = Action(id))
        action->setEnabled(on);
}

void CTrueColorToolBar::SetHidden(int id, bool hidden)
{
    if (QAction* action = Action(id)) {
        action->setVisible(!hidden);
        // The separators are judged again because hiding or showing a button can leave two
        // separators side by side or part them.
        ShowSeparators();
    }
}

QRect CTrueColorToolBar::ButtonRect(int id) const
{
    QAction* action = Action(id);
    if (action == nullptr || !action->isVisible())
        return {};
    QWidget* widget = widgetForAction(action);
    // A null QRect also comes back when the action has no widget.
    return widget != nullptr ? widget->geometry() : QRect();
}
