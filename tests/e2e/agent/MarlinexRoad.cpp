/*
 * Drives the main window from inside its own process the way a user would, as an ordered list of
 * steps that the constructor adds to runner_: choose the dongle, start and pause a capture, read
 * the views, build and apply a display filter, save, reopen and save again, then close the window.
 * Each step pairs an optional action with a check that reads the window and writes what it saw to
 * the report as values and screens. window_ is found by the first step and used by the later ones,
 * Settled keeps one waiting state shared by the checks, and captured_ carries the paused count to
 * the reopen step.
 */
#include "tests/e2e/agent/MarlinexRoad.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>

#include "tests/e2e/ReportLine.h"
#include "tests/e2e/agent/InkLines.h"
#include "tests/e2e/agent/ReportWriter.h"
#include "tests/e2e/agent/UserHand.h"
#include "tests/gui/PacketListPixels.h"
#include "tests/gui/ShownImage.h"

namespace {

// Control ids of the main window.
constexpr int kPanelTabsId = 1000;
constexpr int kDeviceListId = 1003;
// Toolbar actions, looked up by these numbers as object names in ToolEnabled.
constexpr int kStartId = 32776;
constexpr int kPauseId = 32777;
constexpr int kNodeListId = 1021;
// The display-filter panel.
constexpr int kFieldNameBoxId = 1034;
// Except the field box, which is looked up in the whole window, these controls are looked up
// inside FilterPanel.
constexpr int kTemplateEditId = 1035;
constexpr int kFirstId = 1042;
constexpr int kConditionEditId = 1032;
constexpr int kAddRowId = 1022;
constexpr int kFilterWindowId = 1056;
constexpr int kApplyId = 1038;
constexpr int kTurnOffId = 1039;

// The simulated IEEE 802.15.4 dongle, as the device list names it.
constexpr const char* kDongle = "Dalvor";
// The acknowledgement frames: frame type 2, no other bit of the first frame-control byte.
constexpr const char* kField = "Frame control";
constexpr const char* kCondition = "FCF=0b00000010";
// The one message box the road expects, when opening; any other text there fails the road.
constexpr const char* kSaveFirst = "Would you like to save the current data before proceeding?";

// Texts that pick status-bar labels; the first two are followed by the number read, and the device
// label holds only its own text until a device is named.
constexpr const char* kPacketCount = " Packet count: ";
constexpr const char* kFilteredCount = " Filtered packet count: ";
// This label is looked for only to learn that the filter is off, so any text in it will do.
constexpr const char* kFilterOff = " Filter off";
constexpr const char* kDevice = " RF device: ";

// The left part of a view's first column, where node names are written.
constexpr int kNameColumnWidth = 60;

// Ticks a value must stay the same to count as settled: longer than the window's refresh.
constexpr int kSettledTicks = 10;
// Ticks after that which the list has to show its whole page: a few of the window's refreshes.
constexpr int kListPageTicks = 25;

// A file dialog counts only while it is both the active modal widget and visible; otherwise
// nullptr, so a check can wait for it by returning false.
QFileDialog* OpenFileDialog()
{
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

// The same test for a message box: another kind of modal widget gives nullptr.
QMessageBox* OpenBox()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box != nullptr && box->isVisible() ? box : nullptr;
}

// The lines of text in the left part of a view's first column.
int NameLines(QAbstractScrollArea* view)
{
    // The strip spans the viewport's whole height, so a heading written in it counts as a line
    // too; -1 when no image of the viewport is had.
    return InkLines(view->viewport(), QRect(0, 0, kNameColumnWidth, view->viewport()->height()));
}

// Writes the scroll-bar maxima and viewport size under name; the test takes a view's page as its
// packet count less its maximum, e.g. 600 packets and a vertical maximum of 575 give a page of 25.
void ReportArea(const ReportWriter& report, const std::string& name, const QAbstractScrollArea* area)
{
    // A view not found is reported as name.missing instead of being dereferenced.
    if (area == nullptr) {
        report.Value(name + ".missing", 1);
        return;
    }
    report.Value(name + ".verticalMax", area->verticalScrollBar()->maximum());
    report.Value(name + ".horizontalMax", area->horizontalScrollBar()->maximum());
    report.Value(name + ".width", area->viewport()->width());
    report.Value(name + ".height", area->viewport()->height());
}

} // namespace

MarlinexRoad::MarlinexRoad(const ReportWriter& report, QObject* parent)
    : QObject(parent), report_(report), runner_(report, ScreenPrefix("main"), 0, this)
{
    // Read once here; the step that waits for the capture compares Packets() against wanted_.
    if (const char* wanted = std::getenv(e2e::kPacketsVariable))
        wanted_ = std::atoll(wanted);
    // The folder the saves go to and the open reads from, through File().
    if (const char* files = std::getenv(e2e::kFilesVariable))
        files_ = QString::fromLocal8Bit(files);
    // The order of these calls is the order of the road: later steps rely on window_ from the
    // first step, and the filtered save in AddFileSteps needs the filter that AddFilterSteps
    // applied.
    AddWindowSteps();
    AddCaptureSteps();
    // The views are read here after the pause, again inside AddFilterSteps and AddFileSteps, under
    // the names captured, filtered and reopened.
    AddViewSteps("captured");
    AddFilterSteps();
    AddFileSteps();
    // Closed as the window manager closes it: the close button of its frame.
    runner_.Finally([this] {
        // Guarded since the first step may never have set window_.
        if (window_ != nullptr)
            window_->close();
    });
}

// ---------------------------------------------------------------- what the window shows

long long MarlinexRoad::Packets() const
{
    // -1 before window_ is known; the first step also waits while this count is negative.
    return window_ != nullptr ? userhand::LabelNumber(window_->statusBar(), QString::fromLatin1(kPacketCount)) : -1;
}

long long MarlinexRoad::FilteredPackets() const
{
    // ListPage takes this count when it is zero or more and falls back to Packets() otherwise.
    return window_ != nullptr ? userhand::LabelNumber(window_->statusBar(), QString::fromLatin1(kFilteredCount)) : -1;
}

bool MarlinexRoad::ToolEnabled(int id)
{
    // The action is found by the control id written as its object name.
    QAction* action = window_->findChild<QAction*>(QString::number(id));
    if (action == nullptr)
        runner_.Fail("no toolbar button " + std::to_string(id));
    return action->isEnabled();
}

QWidget* MarlinexRoad::FilterPanel() const
{
    // The panel is the parent of the field-name box, the one display-filter control looked up in
    // the whole window; nullptr until that box exists.
    QWidget* fields = userhand::Control<QWidget>(window_, kFieldNameBoxId);
    return fields != nullptr ? fields->parentWidget() : nullptr;
}

QAbstractScrollArea* MarlinexRoad::PacketList() const
{
    // The packet list is told apart only by its meta-object class name.
    for (QAbstractScrollArea* area : window_->findChildren<QAbstractScrollArea*>())
        if (QLatin1String(area->metaObject()->className()) == QLatin1String("CPacketListCtrl"))
            return area;
    return nullptr;
}

QAbstractScrollArea* MarlinexRoad::TimeLine() const
{
    // className gives the most derived class, so subclasses such as CPacketListCtrl never match;
    // of the plain areas the first visible one is taken.
    for (QAbstractScrollArea* area : window_->findChildren<QAbstractScrollArea*>())
        if (area->isVisible() && QLatin1String(area->metaObject()->className()) == QLatin1String("QAbstractScrollArea"))
            return area;
    return nullptr;
}

bool MarlinexRoad::ChooseTab(const QString& caption)
{
    // False when the tab widget or its bar is missing or ClickTab fails; callers that need the tab
    // turn this into a failure of the road.
    QWidget* tabs = userhand::Control<QWidget>(window_, kPanelTabsId);
    QTabBar* bar = tabs != nullptr ? tabs->findChild<QTabBar*>() : nullptr;
    return bar != nullptr && userhand::ClickTab(bar, caption);
}

std::string MarlinexRoad::ListPage() const
{
    QAbstractScrollArea* list = PacketList();
    if (list == nullptr)
        return std::string();
    // With a filter applied the list holds the matching packets, so their count bounds the page.
    const long long filtered = FilteredPackets();
    const long long count = filtered >= 0 ? filtered : Packets();
    const long long top = list->verticalScrollBar()->value();
    const long long perPage = list->viewport()->height() / listpixels::kPitch;
    // The rows expected on the page are the packets from the top row on, at most a viewport's
    // worth: 600 packets, top 580 and 25 rows per page give 20; top 100 gives 25.
    return ShownRows(ShownImage(list->viewport()), static_cast<int>(std::clamp(count - top, 0LL, perPage)));
}

// Reports the page once every expected row is drawn, or regardless once sameTicks_ has passed
// kSettledTicks + kListPageTicks, so a page drawn short shows up as rowsShown below rowsOnPage
// instead of a hang.
bool MarlinexRoad::ListPageShown(const std::string& name)
{
    const std::string page = ListPage();
    // The page string has a character per expected row; a '.' leaves it unfinished, and an empty
    // one means no list or no row expected.
    const bool whole = !page.empty() && page.find('.') == std::string::npos;
    // sameTicks_ is the count Settled keeps, so callers call Settled first in the same check: past
    // its 10 settled ticks this waits up to 25 more.
    if (!whole && sameTicks_ < kSettledTicks + kListPageTicks)
        return false;
    report_.Value(name + ".rowsOnPage", static_cast<long long>(page.size()));
    report_.Value(name + ".rowsShown", static_cast<long long>(std::count(page.begin(), page.end(), 'X')));
    return true;
}

// Writes both counts, the list's scroll state and a screen of the whole window under the one name
// when.
void MarlinexRoad::ReportViews(const std::string& when, const std::string& screen)
{
    report_.Value("packets." + when, Packets());
    report_.Value("filtered." + when, FilteredPackets());
    ReportArea(report_, "list." + when, PacketList());
    runner_.Screen(window_, screen);
}

QString MarlinexRoad::File(const QString& name) const
{
    // An unset files variable leaves files_ empty, and QDir of an empty path is the current
    // folder.
    return QDir(files_).filePath(name);
}

bool MarlinexRoad::Settled(long long value)
{
    // Starts over when the step changes or the value moves, so a value carried over from an
    // earlier step never counts as settled in a new one.
    if (runner_.CurrentStep() != settlingStep_ || value != lastSeen_) {
        settlingStep_ = runner_.CurrentStep();
        lastSeen_ = value;
        sameTicks_ = 0;
        return false;
    }
    // The call that restarts returns false and the following calls count 1, 2 and on, so the tenth
    // of them returns true.
    return ++sameTicks_ >= kSettledTicks;
}

// ---------------------------------------------------------------- the steps

void MarlinexRoad::AddWindowSteps()
{
    runner_.Add({"the main window is shown with the Tolvane plug-in", {}, [this] {
                     // Every later step uses window_; this check sets it and keeps returning false
                     // until the window has a packet count and names the plug-in.
                     window_ = userhand::MainWindow();
                     if (window_ == nullptr || Packets() < 0)
                         return false;
                     if (!window_->windowTitle().contains(QLatin1String("Tolvane")))
                         return false;
                     // The pid under kind up is how the test side finds this process to learn how
                     // it ended, or to kill it after a hang.
                     report_.Write("up", std::to_string(getpid()));
                     report_.Value("main.program", QCoreApplication::applicationFilePath().toStdString());
                     report_.Value("main.title", window_->windowTitle().toStdString());
                     report_.Value("main.width", window_->width());
                     report_.Value("main.height", window_->height());
                     runner_.Screen(window_, "window");
                     return true;
                 }});
    runner_.Add({"the Capturing device tab",
                 [this] {
                     // A missing tab fails the road; the check then waits for the device list to
                     // be visible.
                     if (!ChooseTab(QStringLiteral("Capturing device")))
                         runner_.Fail("no tab \"Capturing device\"");
                 },
                 [this] {
                     auto* devices = userhand::Control<QListWidget>(window_, kDeviceListId);
                     return devices != nullptr && devices->isVisible();
                 }});
    runner_.Add({"the IEEE 802.15.4 dongle is selected", {}, [this] {
                     auto* devices = userhand::Control<QListWidget>(window_, kDeviceListId);
                     if (devices->currentItem() == nullptr ||
                         !devices->currentItem()->text().contains(QLatin1String(kDongle))) {
                         // The list fills from the board poll; click once the entry is there.
                         userhand::ClickRow(devices, QLatin1String(kDongle));
                         return false;
                     }
                     const QString device = userhand::LabelText(window_->statusBar(), QLatin1String(kDevice));
                     // The device label shows its text alone until the chosen device takes effect,
                     // so the step waits past the click.
                     if (device.trimmed() == QLatin1String(kDevice).trimmed())
                         return false;
                     report_.Value("main.devices", devices->count());
                     report_.Value("main.device", devices->currentItem()->text().toStdString());
                     report_.Value("main.rfDevice", device.toStdString());
                     runner_.Screen(window_, "device_selected");
                     return true;
                 }});
}

void MarlinexRoad::AddCaptureSteps()
{
    runner_.Add({"F5 starts the capture",
                 [this] {
                     // Qt applies window shortcuts to the active window, so the window is made
                     // active before the key.
                     window_->activateWindow();
                     userhand::Key(window_, Qt::Key_F5);
                 },
                 [this] { return !ToolEnabled(kStartId) && ToolEnabled(kPauseId); }});
    runner_.Add({"packets appear in the list while capturing", {}, [this] {
                     QAbstractScrollArea* list = PacketList();
                     const int lines = InkLines(list->viewport(), list->viewport()->rect());
                     // Needs at least 50 packets and some inked row; the count written stays below
                     // the paused total since the capture runs on.
                     if (Packets() < 50 || lines <= 0)
                         return false;
                     report_.Value("capturing.packets", Packets());
                     report_.Value("capturing.listLines", lines);
                     runner_.Screen(window_, "capturing");
                     return true;
                 }});
    runner_.Add({"the time line while capturing",
                 [this] {
                     // Once its tab is chosen, TimeLine can find the view among the visible scroll
                     // areas.
                     if (!ChooseTab(QStringLiteral("Time line")))
                         runner_.Fail("no tab \"Time line\"");
                 },
                 [this] {
                     QAbstractScrollArea* view = TimeLine();
                     // Scrollable once it holds more packets than it shows.
                     if (view == nullptr || view->horizontalScrollBar()->maximum() <= 0)
                         return false;
                     report_.Value("capturing.timeLineMax", view->horizontalScrollBar()->maximum());
                     report_.Value("capturing.timeLinePackets", Packets());
                     runner_.Screen(window_, "capturing_time_line");
                     return true;
                 }});
    // Its own limit of 30000 lets the capture run until the status count reaches wanted_.
    runner_.Add({"the capture holds the packets wanted", {}, [this] { return Packets() >= wanted_; }, 30000});
    runner_.Add({"F6 pauses the capture",
                 [this] {
                     window_->activateWindow();
                     userhand::Key(window_, Qt::Key_F6);
                 },
                 [this] {
                     // Both buttons must have flipped back and the count must settle, so packets
                     // counted after the key are in captured_, which the reopen compares against.
                     if (!ToolEnabled(kStartId) || ToolEnabled(kPauseId) || !Settled(Packets()))
                         return false;
                     captured_ = Packets();
                     report_.Value("captured", captured_);
                     return true;
                 }});
}

void MarlinexRoad::AddViewSteps(const std::string& when)
{
    // when names the report values and screens of these three steps, so the same views can be read
    // after the pause, the filter and the reopen.
    runner_.Add({"the packet list (" + when + ")", {}, [this, when] {
                     QAbstractScrollArea* list = PacketList();
                     // The list is settled once its vertical maximum stops moving; only then is
                     // its page checked, which needs sameTicks_ from that Settled call.
                     if (list == nullptr || !Settled(list->verticalScrollBar()->maximum()) ||
                         !ListPageShown("list." + when))
                         return false;
                     ReportViews(when, "list_" + when);
                     return true;
                 }});
    runner_.Add({"the time line (" + when + ")",
                 [this] {
                     if (!ChooseTab(QStringLiteral("Time line")))
                         runner_.Fail("no tab \"Time line\"");
                 },
                 [this, when] {
                     QAbstractScrollArea* view = TimeLine();
                     // Settled on its horizontal maximum, which the test compares against the
                     // packet count.
                     if (view == nullptr || !Settled(view->horizontalScrollBar()->maximum()))
                         return false;
                     ReportArea(report_, "timeLine." + when, view);
                     // The names column: its heading and a line per node.
                     report_.Value("timeLine." + when + ".nameLines",
                                   NameLines(view));
                     runner_.Screen(window_, "time_line_" + when);
                     return true;
                 }});
    runner_.Add({"the address book (" + when + ")",
                 [this] {
                     if (!ChooseTab(QStringLiteral("Address book")))
                         runner_.Fail("no tab \"Address book\"");
                 },
                 [this, when] {
                     // Found by control id and required visible, so it is read only once its tab
                     // is shown.
                     auto* nodes = userhand::Control<QAbstractScrollArea>(window_, kNodeListId);
                     if (nodes == nullptr || !nodes->isVisible() || !Settled(nodes->verticalScrollBar()->maximum()))
                         return false;
                     ReportArea(report_, "addressBook." + when, nodes);
                     // The node-name column: its heading and a line per node.
                     report_.Value("addressBook." + when + ".nameLines",
                                   NameLines(nodes));
                     runner_.Screen(window_, "address_book_" + when);
                     return true;
                 }});
}

void MarlinexRoad::AddFilterSteps()
{
    runner_.Add({"the Display filter tab",
                 [this] {
                     if (!ChooseTab(QStringLiteral("Display filter")))
                         runner_.Fail("no tab \"Display filter\"");
                 },
                 [this] {
                     // A visible field box means the panel is shown; the panel's other controls
                     // are reached through it.
                     auto* fields = userhand::Control<QComboBox>(window_, kFieldNameBoxId);
                     return fields != nullptr && fields->isVisible();
                 }});
    runner_.Add({"the field Frame control is picked",
                 [this] {
                     if (!userhand::ChooseEntry(userhand::Control<QComboBox>(window_, kFieldNameBoxId),
                                                QLatin1String(kField)))
                         runner_.Fail("no field \"Frame control\"");
                 },
                 [this] {
                     // Picking the field fills the template edit; an empty template means the
                     // choice has not landed yet.
                     auto* templ = userhand::Control<QLineEdit>(FilterPanel(), kTemplateEditId);
                     if (templ == nullptr || templ->text().isEmpty())
                         return false;
                     report_.Value("filter.template", templ->text().toStdString());
                     return true;
                 }});
    runner_.Add({"First takes the template, the condition is typed and added",
                 [this] {
                     QWidget* panel = FilterPanel();
                     // First copies the template into the condition edit; what it put there is
                     // reported before the condition is typed.
                     userhand::Click(userhand::Control<QPushButton>(panel, kFirstId));
                     auto* condition = userhand::Control<QLineEdit>(panel, kConditionEditId);
                     report_.Value("filter.first", condition->text().toStdString());
                     userhand::Type(condition, QLatin1String(kCondition));
                     userhand::Click(userhand::Control<QPushButton>(panel, kAddRowId));
                 },
                 [this] {
                     // Exactly one row with exactly the typed condition: a second or differing row
                     // keeps the step waiting.
                     auto* rows = userhand::Control<QListWidget>(FilterPanel(), kFilterWindowId);
                     return rows != nullptr && rows->count() == 1 && rows->item(0)->text() == QLatin1String(kCondition);
                 }});
    runner_.Add({"Apply filter narrows the list",
                 [this] { userhand::Click(userhand::Control<QPushButton>(FilterPanel(), kApplyId)); },
                 [this] {
                     const long long filtered = FilteredPackets();
                     // The count must be zero or more and stay the same before it is taken as
                     // filtered_.
                     if (filtered < 0 || !Settled(filtered))
                         return false;
                     filtered_ = filtered;
                     report_.Value("filtered", filtered_);
                     runner_.Screen(window_, "filter_applied");
                     return true;
                 }});
    // The views read again, now narrowed by the filter.
    AddViewSteps("filtered");
}

void MarlinexRoad::AddSaveSteps(const std::string& what, const QString& fileName)
{
    runner_.Add({what + ": File > Save data... opens the save dialog",
                 [this] {
                     // Triggered through the menu's action, not by clicking the menu.
                     QAction* save = userhand::MenuItem(window_, QStringLiteral("File"), QLatin1String("Save data..."));
                     if (save == nullptr)
                         runner_.Fail("no File > Save data...");
                     save->trigger();
                 },
                 [this] {
                     // The save dialog is up once a visible QFileDialog is the active modal
                     // widget; its title is reported.
                     QFileDialog* dialog = OpenFileDialog();
                     if (dialog == nullptr)
                         return false;
                     report_.Value("dialog.save.title", dialog->windowTitle().toStdString());
                     return true;
                 },
                 15000, true});
    // The typing and accepting steps shared with opening, here with the Save button.
    AddFileNameSteps(what, fileName, QDialogButtonBox::Save);
}

void MarlinexRoad::AddFileNameSteps(const std::string& what, const QString& fileName, int button)
{
    // Names the screen after the file: filtered.pld gives file_name_filtered.
    const std::string shot = QFileInfo(fileName).baseName().toStdString();
    runner_.Add({what + ": the file name is typed",
                 [this, fileName, button] {
                     QFileDialog* dialog = OpenFileDialog();
                     auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                     auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                     // button arrives as an int and is cast back to the standard button it stands
                     // for.
                     if (name == nullptr || buttons == nullptr ||
                         buttons->button(static_cast<QDialogButtonBox::StandardButton>(button)) == nullptr)
                         runner_.Fail("the file dialog has no file name edit or not the button wanted");
                     // The full path from File() is typed, so where the file goes does not hang on
                     // the dialog's own folder.
                     userhand::Type(name, File(fileName));
                     // What the completer offers is not taken: the name typed is.
                     if (name->completer() != nullptr && name->completer()->popup()->isVisible())
                         userhand::Key(name->completer()->popup(), Qt::Key_Escape);
                 },
                 [this, fileName, shot] {
                     QFileDialog* dialog = OpenFileDialog();
                     if (dialog == nullptr)
                         runner_.Fail("the file dialog went away while its name was typed");
                     auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                     // Waits until the edit holds exactly the full path, so any change the
                     // completer made keeps the step waiting.
                     if (name->text() != File(fileName))
                         return false;
                     runner_.Screen(dialog, "file_name_" + shot);
                     return true;
                 },
                 15000, true});
    runner_.Add({what + ": the dialog is accepted",
                 [this, button] {
                     auto* buttons = OpenFileDialog()->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                     userhand::Click(buttons->button(static_cast<QDialogButtonBox::StandardButton>(button)));
                 },
                 [this, fileName] {
                     // Any message box now fails the road with its text.
                     if (QMessageBox* box = OpenBox())
                         runner_.Fail("a box after the file dialog: " + box->text().toStdString());
                     // Done once no modal widget remains and the file exists; when opening, A.pld
                     // already exists, so only the closed dialog counts there.
                     if (QApplication::activeModalWidget() != nullptr || !QFileInfo::exists(File(fileName)))
                         return false;
                     report_.Value("file", File(fileName).toStdString());
                     return true;
                 },
                 15000, true});
}

void MarlinexRoad::AddFileSteps()
{
    // The filtered save comes before Turn off filter, while the list still holds only the matching
    // packets.
    AddSaveSteps("the matching packets", QStringLiteral("filtered.pld"));
    // Done once the status bar shows the filter-off label.
    runner_.Add({"Turn off filter",
                 [this] { userhand::Click(userhand::Control<QPushButton>(FilterPanel(), kTurnOffId)); },
                 [this] { return !userhand::LabelText(window_->statusBar(), QLatin1String(kFilterOff)).isEmpty(); }});
    // Every packet goes to A.pld, which the open below reads back.
    AddSaveSteps("every packet", QStringLiteral("A.pld"));

    runner_.Add({"File > Open data... asks whether to save first",
                 [this] {
                     QAction* open = userhand::MenuItem(window_, QStringLiteral("File"), QLatin1String("Open data..."));
                     if (open == nullptr)
                         runner_.Fail("no File > Open data...");
                     open->trigger();
                 },
                 [this] {
                     QMessageBox* box = OpenBox();
                     if (box == nullptr)
                         return false;
                     // The box text is written under kind box, which the test expects to hold only
                     // this question.
                     report_.Write("box", box->text().toStdString());
                     if (box->text() != QLatin1String(kSaveFirst))
                         runner_.Fail("another question: " + box->text().toStdString());
                     runner_.Screen(box, "save_question");
                     return true;
                 },
                 15000, true});
    runner_.Add({"No goes on to the open dialog",
                 [] {
                     QMessageBox* box = OpenBox();
                     // No leaves the data unsaved and lets the open go on to its file dialog.
                     userhand::Click(box->button(QMessageBox::No));
                 },
                 [this] {
                     QFileDialog* dialog = OpenFileDialog();
                     if (dialog == nullptr)
                         return false;
                     report_.Value("dialog.open.title", dialog->windowTitle().toStdString());
                     return true;
                 },
                 15000, true});
    // Opening uses the same typing and accepting steps, with the Open button.
    AddFileNameSteps("A is opened", QStringLiteral("A.pld"), QDialogButtonBox::Open);
    runner_.Add({"A is read back whole", {}, [this] {
                     const long long packets = Packets();
                     // Whole means the count equals captured_, stays settled and the list's first
                     // page is drawn; its own limit is 20000.
                     if (packets != captured_ || !Settled(packets) || !ListPageShown("reopened"))
                         return false;
                     report_.Value("reopened", packets);
                     runner_.Screen(window_, "reopened");
                     return true;
                 },
                 20000});
    // The views read back, compared by the test with those after the pause.
    AddViewSteps("reopened");
    // Saving again to B.pld, which the test compares byte for byte with A.pld.
    AddSaveSteps("the packets read back", QStringLiteral("B.pld"));
}
