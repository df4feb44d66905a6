/*
 * Drives the launcher with three steps added in order: wait for its window with a filled entry
 * list, choose the Tolvane entry until the info text fills, then press Start and wait until the
 * report file holds an "up" line from Marlinex. Each step's check returns false until its state is
 * reached, and on success it reports values and a screen. The first step sets window_ and
 * entries_, which the later steps use, so their order matters. A final action leaves the launcher
 * through its Exit button, or closes the window when there is none.
 */
#include "tests/e2e/agent/StartupRoad.h"

#include <unistd.h>

#include <fstream>
#include <string>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include "tests/e2e/ReportLine.h"
#include "tests/e2e/agent/ReportWriter.h"
#include "tests/e2e/agent/UserHand.h"

namespace {

constexpr int kEntryListId = 1001;
constexpr int kInfoTextId = 1005;
constexpr int kStartButtonId = 1000;
constexpr const char* kEntry = "Tolvane";

// Tries the info control as each text widget type in turn, since the same id may be any of them,
// and gives an empty string when none matches.
QString InfoText(const QWidget* window)
{
    if (const auto* edit = userhand::Control<QPlainTextEdit>(window, kInfoTextId))
        return edit->toPlainText();
    if (const auto* edit = userhand::Control<QTextEdit>(window, kInfoTextId))
        return edit->toPlainText();
    if (const auto* edit = userhand::Control<QLineEdit>(window, kInfoTextId))
        return edit->text();
    return QString();
}

} // namespace

StartupRoad::StartupRoad(const ReportWriter& report, QObject* parent)
    : QObject(parent), report_(report), runner_(report, ScreenPrefix("launcher"), kEntryListId, this)
{
    runner_.Add({"the launcher window is shown", {}, [this] {
                     // Looked up again on each check, so the step waits until the launcher window
                     // exists and is visible.
                     window_ = userhand::WindowWithControl(kEntryListId);
                     if (window_ == nullptr || !window_->isVisible())
                         return false;
                     entries_ = userhand::Control<QComboBox>(window_, kEntryListId);
                     // An empty list counts as not ready yet, so the check is retried rather than
                     // failed.
                     if (entries_ == nullptr || entries_->count() == 0)
                         return false;
                     // The "up" line carries this process's id, the same kind of line
                     // MainProgramUp looks for under the program Marlinex.
                     report_.Write("up", std::to_string(getpid()));
                     report_.Value("launcher.title", window_->windowTitle().toStdString());
                     report_.Value("launcher.entries", entries_->count());
                     for (int i = 0; i < entries_->count(); ++i)
                         report_.Value("launcher.entry", entries_->itemText(i).toStdString());
                     runner_.Screen(window_, "window");
                     return true;
                 }});
    runner_.Add({"the Tolvane entry is chosen",
                 [this] {
                     if (!userhand::ChooseEntry(entries_, QString::fromLatin1(kEntry)))
                         runner_.Fail("no entry of the list names Tolvane");
                 },
                 [this] {
                     // The chosen text is matched case-insensitively, and the step also waits for
                     // the info text that the choice fills.
                     const bool chosen = entries_->currentText().contains(QLatin1String(kEntry), Qt::CaseInsensitive);
                     if (!chosen || InfoText(window_).isEmpty())
                         return false;
                     report_.Value("launcher.chosen", entries_->currentText().toStdString());
                     report_.Value("launcher.info", InfoText(window_).toStdString());
                     runner_.Screen(window_, "tolvane_chosen");
                     return true;
                 }});
    runner_.Add({"Start starts the main program",
                 [this] {
                     auto* start = userhand::Control<QPushButton>(window_, kStartButtonId);
                     if (start == nullptr)
                         runner_.Fail("no Start button");
                     userhand::Click(start);
                 },
                 [this] { return MainProgramUp(); }, 20000});
    runner_.Finally([this] {
        // When the first step never found a window, there is nothing to close.
        if (window_ == nullptr)
            return;
        // "Exit" is the dialog's cancel button.
        if (!userhand::ClickButton(window_, QStringLiteral("Exit")))
            window_->close();
    });
}

// Rereads the whole report file from its start on each poll and returns true at the first parsed
// line whose program is Marlinex and whose kind is up; lines that do not parse are skipped.
bool StartupRoad::MainProgramUp() const
{
    std::ifstream in(report_.Path());
    std::string line;
    while (std::getline(in, line)) {
        const auto parsed = e2e::ParseReportLine(line);
        if (parsed && parsed->program == "Marlinex" && parsed->kind == "up")
            return true;
    }
    return false;
}
