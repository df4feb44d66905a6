/*
 * Shows the radio register settings as a Qt panel: the user picks a ".prs" file from a folder,
 * sees its registers and values, edits and applies one value at a time, writes the set back to a
 * file, and types a channel number. At start-up LoadDefaultRegisterFiles chooses the folder and
 * reads the table of per-chip default files. LoadRegisterFile is the one path that replaces the
 * register set: it checks the file, stores its path in the settings, applies the chip's mandatory
 * registers, rebuilds the list and takes the channel from the CHANNR row. GetRegisterSettings
 * hands the set to callers and switches to the chip's default file when the chip differs.
 * listedFiles_ and registerFolder_ always change together, currentRegister_ indexes both the list
 * and registers_, and channelChanged_ is raised by loads and channel edits and cleared by
 * TakeChannelChanged.
 */
#include "gui/panels/CRadioSettingsPnl.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>

#include "chips/ChipCodes.h"
#include "chips/ChipSets.h"
#include "core/host/CPelagorSettings.h"
#include "core/tables/RegisterFileWriter.h"
#include "core/tables/TabDefRadioFile.h"
#include "core/tables/TabRadioSettings.h"
#include "core/tables/TableFile.h"
#include "gui/ControlId.h"
#include "gui/FileDialog.h"
#include "gui/MessageBeep.h"
#include "gui/PelagorFonts.h"
#include "gui/panels/RegisterFolder.h"
#include "gui/panels/RegisterTexts.h"
#include "gui/views/CListCtrlEx.h"
#include "gui/views/HelpTip.h"
#include "platform/MessageBox.h"
#include "platform/PathText.h"
#include "platform/TextFormat.h"

namespace {

// The one %s takes the failure text; both LoadRegisterFile and OnBrowse format it through
// FormatText.
constexpr char kInvalidFormat[] =
    "%s\n\nInvalid format in file with register settings.\nExample: \"FSCTRL1 |0xDF07|0x08\"";
constexpr char kInvalidChannel[] =
    "Invalid value. The channel number should be in the range 0 - 255, or in hex notation 0x00 - 0xFF.";
constexpr char kInvalidValue[] = "Invalid register value: %s\nA register holds one byte: 0x00 - 0xFF.";
constexpr char kDeviceChanged[] =
    "The selected RF device has changed, but the register settings are unchanged!\nAs a consequence you might not "
    "be able to capture packets as expected.";
// A load matches this name exactly, but ApplyRegisterValue matches it as a substring of the
// register name.
constexpr char kChannelRegister[] = "CHANNR";
// Four characters are enough for "255" or "0xFF".
constexpr int kChannelEditLimit = 4;

// Layout, in pixels.
constexpr int kLeftColumn = 100;
constexpr int kGroupGap = 10;
// Above this width of the group area, the three groups keep kWideGroup; below it they split the
// width into thirds.
constexpr int kNarrowLimit = 580;
constexpr int kWideGroup = 180;
constexpr int kGroupTitle = 18;
constexpr int kInner = 8;
constexpr int kButtonHeight = 23;
constexpr int kButtonWidth = 75;
constexpr int kEditHeight = 20;
constexpr int kLabelHeight = 14;
constexpr int kGap = 4;

// Each byte becomes one character, so register names and values keep their byte values on screen;
// Bytes converts the other way.
QString Latin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Bytes(const QString& text)
{
    return text.toLatin1().toStdString();
}

// What the path is when it is no file that can be read (a FIFO, socket or device); else "".
std::string NoFileRefusal(const std::string& path)
{
    std::string refusal;
    // Only the refusal text matters, so an opened file is closed at once.
    if (std::FILE* file = OpenTableFile(platform::ToNativePath(path), &refusal))
        std::fclose(file);
    return refusal;
}

// A name as a cell of the register list: the list cuts cells at TABs and draws a cell that
// starts with '%' as a bar, which names from a file must not trigger.
std::string CellText(const char* name)
{
    // Example: "\tREG" becomes " REG", and "%REG" becomes " %REG", so it is drawn as a plain cell.
    std::string cell(name);
    for (char& c : cell)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    if (!cell.empty() && cell[0] == '%')
        cell.insert(cell.begin(), ' ');
    return cell;
}

// Only a leading separator counts; any other path is joined onto programFolder_ by plain
// concatenation.
bool IsAbsolute(const std::string& path)
{
    return !path.empty() && platform::IsPathSeparator(path[0]);
}

} // namespace

// Builds the controls, wires clicks and double-clicks to the file and register actions, and loads
// the stored channel.
CRadioSettingsPnl::CRadioSettingsPnl(QWidget* parent) : CPanel(parent, kDialogId)
{
    setFont(PelagorFont("MS Sans Serif", 8));
    auto label = [this](int id, const char* text) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        SetControlId(l, id);
        return l;
    };
    auto group = [this](int id, const char* text) {
        auto* g = new QGroupBox(QString::fromLatin1(text), this);
        SetControlId(g, id);
        return g;
    };
    // autoDefault is off on every button the panel makes.
    auto button = [this](int id, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        SetControlId(b, id);
        b->setAutoDefault(false);
        return b;
    };
    // The groups first, so that the controls lie above them.
    settingsGroup_ = group(kSettingsGroupId, "Register settings");
    fileGroup_ = group(kFileGroupId, "Select File");
    registersGroup_ = group(kRegistersGroupId, "Registers");
    updateGroup_ = group(kUpdateGroupId, "Register Update");

    channelLabel_ = label(kChannelLabelId, "Select Channel:");
    channelEdit_ = new QLineEdit(this);
    SetControlId(channelEdit_, kChannelEditId);

    fileList_ = new QListWidget(this);
    SetControlId(fileList_, kFileListId);
    fileList_->setSelectionMode(QAbstractItemView::SingleSelection);
    browseButton_ = button(kBrowseId, "Browse...");

    registerList_ = new CListCtrlEx(this);
    registerList_->setFrameShape(QFrame::StyledPanel);
    registerList_->setFrameShadow(QFrame::Sunken);
    // The right button selects a register, as the left one does.
    registerList_->setContextMenuPolicy(Qt::PreventContextMenu);
    // Each row is one "name\tvalue" text, which the list splits at the TAB into these two columns.
    registerList_->InsertColumn("Name", 90, 0);
    registerList_->InsertColumn("Value", 70, 1);
    writeButton_ = button(kWriteId, "Write to file");

    nameLabel_ = label(kNameLabelId, "Register:");
    nameEdit_ = new QLineEdit(this);
    SetControlId(nameEdit_, kNameEditId);
    nameEdit_->setReadOnly(true);
    valueLabel_ = label(kValueLabelId, "Value:");
    valueEdit_ = new QLineEdit(this);
    SetControlId(valueEdit_, kValueEditId);
    descriptionEdit_ = new QPlainTextEdit(this);
    SetControlId(descriptionEdit_, kDescriptionId);
    descriptionEdit_->setReadOnly(true);
    applyButton_ = button(kApplyId, "Apply");

    connect(browseButton_, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(writeButton_, &QPushButton::clicked, this, [this] { SaveRegisterFile(); });
    connect(applyButton_, &QPushButton::clicked, this, [this] { ApplyRegisterValue(); });
    connect(fileList_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { LoadRegisterFile(fileList_->row(item)); });
    connect(registerList_, &CListCtrlEx::doubleClicked, this, [this](Qt::MouseButton b) {
        if (b == Qt::LeftButton)
            SelectRegister();
    });
    // eventFilter turns Return or Enter on these two lists into a load or a register selection.
    fileList_->installEventFilter(this);
    registerList_->installEventFilter(this);

    tips_ = std::make_unique<HelpTip>(this);
    constexpr int kWidth = 400;
    tips_->Add(fileList_,
               QStringLiteral("List of all files with extension \".prs\" in current directory of register files.\r\n"
                              "Click on required file.\r\nThe registers will be shown in the column to the right."),
               kWidth);
    tips_->Add(browseButton_, QStringLiteral("Browse directories to find required register setting files."), kWidth);
    tips_->Add(registerList_,
               QStringLiteral("List of all registers for selected register settings.\r\n Click on register to do an "
                              "update and to see the descirption in the right column."),
               kWidth);
    tips_->Add(writeButton_, QStringLiteral("The register values can be saved to file."), kWidth);
    tips_->Add(nameEdit_, QStringLiteral("Name of current register that can be updated."), kWidth);
    tips_->Add(valueEdit_, QStringLiteral("Value of current register that can be updated."), kWidth);
    tips_->Add(descriptionEdit_, QStringLiteral("Description of current register."), kWidth);
    tips_->Add(applyButton_, QStringLiteral("Apply current register value."), kWidth);
    tips_->Add(registersGroup_,
               QStringLiteral("List of all registers for selected register settings.\r\nClick on register to select "
                              "register for update.\r\nUpdate register in column to the right."),
               kWidth);

    // The stored channel text goes through the channel check like a typed one.
    connect(channelEdit_, &QLineEdit::textChanged, this, [this] { ValidateChannel(); });
    // Set before the stored text so that text is cut to four characters too.
    channelEdit_->setMaxLength(kChannelEditLimit);
    CPelagorSettings settings;
    settings.Load();
    if (!settings.strChannel.View().empty())
        channelEdit_->setText(Latin1(settings.strChannel.str()));
    // Raised after validation so the first TakeChannelChanged reports a change, even when the
    // stored text was refused or empty.
    channelChanged_ = true;
    LayoutControls();
}

CRadioSettingsPnl::~CRadioSettingsPnl() = default;

// ---------------------------------------------------------------- start-up and device

int CRadioSettingsPnl::LoadDefaultRegisterFiles(const std::string& pluginPath, const std::string& configFileName,
                                                const std::string& deviceType)
{
    // The start path comes from the config file if one is given, else from the stored path, else
    // from programFolder_ + "config/" + deviceType. Returns 0 without a plugin folder, else 1 when
    // the default table read gave a non-zero result.
    configFileName_ = configFileName;
    configGiven_ = !configFileName.empty();
    pluginFolder_ = PluginFolderOf(pluginPath);
    if (pluginFolder_.empty())
        return 0;
    const std::string protocolFolder = IsAbsolute(pluginFolder_) ? pluginFolder_ : programFolder_ + pluginFolder_;

    CPelagorSettings settings;
    settings.Load();
    std::string start;
    if (!settings.PathRegisterFile.View().empty()) {
        start = settings.PathRegisterFile.str();
        // The stored chip is restored only together with a stored path; only the low 16 bits are
        // kept.
        registerChip_ = static_cast<uint16_t>(settings.ChipType & 0xFFFF);
    } else {
        start = programFolder_ + "config/" + deviceType;
    }
    if (configGiven_)
        start = configFileName;
    loadedPath_ = start;

    // The default files are read first: when the start folder holds no register files, the
    // shipped ones are listed and the device's own default is the one to load.
    TabDefRadioFile table(protocolFolder);
    const int read = table.Read();
    std::vector<REG_FILE> found;
    for (const TAB_DEF_RADIO_FILE_REC& row : table.Rows()) {
        // Rows whose chip type maps to no code in 1..0xFFFF are skipped.
        const int code = ChipIdFromDeviceType(row.CHIP_TYPE);
        if (code <= 0 || code > 0xFFFF)
            continue; // a row that names no chip
        REG_FILE file{};
        file.chipCode = static_cast<uint16_t>(code);
        // The value-initialised record keeps its last byte zero, so a name cut to fit is still
        // terminated.
        std::strncpy(file.fileName, row.FILE_NAME, sizeof file.fileName - 1);
        found.push_back(file);
    }

    usesShippedFiles_ = ListRegisterFiles(RegisterFolderOf(start)).empty();
    int position = 0;
    if (!usesShippedFiles_) {
        // The position of the start file in its folder, or 0 when the start path names no listed
        // file.
        position = FillRegisterFileList(start);
    } else {
        FillRegisterFileList(protocolFolder);
        // The four characters after "QZ" name the device's chip; without "QZ" the chip is 0, which
        // no row matches, so position stays 0.
        const size_t qz = deviceType.find("QZ");
        const int chip = qz == std::string::npos ? 0 : ChipIdFromDeviceType(deviceType.substr(qz + 2, 4).c_str());
        for (const REG_FILE& file : found) {
            // Matches the listed base name without ".prs"; the first row for the chip that is
            // listed wins.
            if (file.chipCode == chip && ListedPosition(file.fileName) >= 0) {
                position = ListedPosition(file.fileName);
                break;
            }
        }
    }
    // A failed load keeps the previous state; the file is selected in any case.
    if (!listedFiles_.empty()) {
        SelectFile(position);
        LoadRegisterFile(position);
    }

    // Entries are appended, so repeated calls add duplicates and GetRegisterSettings takes the
    // first match.
    defaultFiles_.insert(defaultFiles_.end(), found.begin(), found.end());
    return read != 0 ? 1 : 0;
}

int CRadioSettingsPnl::SetRfDeviceType(const std::string& deviceType)
{
    // Same chip rule as in LoadDefaultRegisterFiles: the four characters after "QZ".
    const size_t qz = deviceType.find("QZ");
    const int code = qz == std::string::npos ? 0 : ChipIdFromDeviceType(deviceType.substr(qz + 2, 4).c_str());
    if (code <= 0 || code > 0xFFFF) {
        platform::ShowMessageBox(platform::FormatText("Invalid RF device type: %s", deviceType.c_str()),
                                 platform::MessageIcon::Exclamation);
        return 0;
    }
    // deviceChip_ then sets the chip of every set loaded afterwards.
    deviceChip_ = static_cast<uint16_t>(code);
    deviceType_ = deviceType;
    CheckRfDevice();
    // These chips take their channel from the registers.
    channelEdit_->setEnabled(!TakesNoChannel(code));
    return 1;
}

// Warns only when both the file's device and the selected device are known and differ; runs after
// each device change and each load.
void CRadioSettingsPnl::CheckRfDevice()
{
    if (!fileDeviceType_.empty() && !deviceType_.empty() && fileDeviceType_ != deviceType_)
        platform::ShowMessageBox(
            platform::FormatText("Warning: register settings are valid for %s exclusively", fileDeviceType_.c_str()),
            platform::MessageIcon::Information);
}

// The outputs are cleared first, so a return of 0 leaves them null and zero. The list pointer
// comes from registers_ as it stands after any switch.
int CRadioSettingsPnl::GetRegisterSettings(uint16_t chipCode, const int** list, uint16_t* count)
{
    if (list != nullptr)
        *list = nullptr;
    if (count != nullptr)
        *count = 0;
    // A chip other than the set's chip loads that chip's first default file, if its name is listed
    // in the current folder.
    if (chipCode != registerChip_) {
        bool switched = false;
        const auto file = std::find_if(defaultFiles_.begin(), defaultFiles_.end(),
                                       [chipCode](const REG_FILE& f) { return f.chipCode == chipCode; });
        if (file != defaultFiles_.end()) {
            const int position = ListedPosition(file->fileName);
            if (position >= 0 && LoadRegisterFile(position) != 0) {
                SelectFile(position);
                switched = true;
            }
        }
        if (!switched)
            platform::ShowMessageBox(kDeviceChanged, platform::MessageIcon::Exclamation);
    }
    // Nothing to send: the capture would start with a radio nobody set up.
    if (!registers_.Loaded() || registers_.Count() == 0)
        return 0;
    if (list != nullptr)
        *list = registers_.List();
    if (count != nullptr)
        *count = registers_.Count();
    // Set even when no switch happened, so the next call with the same chip gives no warning.
    registerChip_ = chipCode;
    return 1;
}

// ---------------------------------------------------------------- channel

int CRadioSettingsPnl::GetChannel(uint8_t* channel) const
{
    if (channel != nullptr)
        *channel = channel_;
    return 1;
}

// Read and clear: each change is reported once.
int CRadioSettingsPnl::TakeChannelChanged()
{
    const int changed = channelChanged_ ? 1 : 0;
    channelChanged_ = false;
    return changed;
}

// Runs on every text change, typed or set by code, so a register update of CHANNR also comes
// through here.
void CRadioSettingsPnl::ValidateChannel()
{
    const std::string text = Bytes(channelEdit_->text());
    if (IsUnfinishedChannelText(text))
        return; // the channel stays until a number stands in the edit
    uint8_t channel = 0;
    // A refused text is put back to the current channel and any pending change is dropped.
    if (!ReadChannelText(text, &channel)) {
        ShowChannel();
        platform::ShowMessageBox(kInvalidChannel, platform::MessageIcon::Exclamation);
        channelChanged_ = false;
        return;
    }
    channel_ = channel;
    channelChanged_ = true;
}

// The blocker keeps textChanged from calling ValidateChannel again; e.g. channel 0x1A is shown as
// "26".
void CRadioSettingsPnl::ShowChannel()
{
    const QSignalBlocker quiet(channelEdit_);
    channelEdit_->setText(QString::number(channel_));
}

// Stores the edit's text as typed, not channel_, so "0x1A" stays "0x1A"; loading first keeps the
// other settings.
void CRadioSettingsPnl::SaveChannel()
{
    CPelagorSettings settings;
    settings.Load();
    settings.strChannel = Bytes(channelEdit_->text());
    settings.Save();
}

// ---------------------------------------------------------------- register files

int CRadioSettingsPnl::FillRegisterFileList(const std::string& path)
{
    const std::string folder = RegisterFolderOf(path);
    std::vector<std::string> names = ListRegisterFiles(folder);
    if (names.empty())
        return 0; // the list and its folder stay together
    registerFolder_ = folder;
    listedFiles_ = std::move(names);
    fileList_->clear();
    for (const std::string& name : listedFiles_)
        fileList_->addItem(QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size()))));
    const int position = ListedPosition(path);
    return position >= 0 ? position : 0;
}

// Compares full, normalised paths against registerFolder_ joined with each name and ".prs".
int CRadioSettingsPnl::ListedPosition(const std::string& path) const
{
    // "mine.prs" names "./mine.prs" of the list, and "a//b.prs" names "a/b.prs".
    const std::string wanted = RegisterFilePath(path);
    if (wanted.empty())
        return -1;
    for (size_t i = 0; i < listedFiles_.size(); ++i)
        if (JoinFolder(registerFolder_, listedFiles_[i] + ".prs") == wanted)
            return static_cast<int>(i);
    return -1;
}

// Exact comparison with the base names, which carry no ".prs".
int CRadioSettingsPnl::ListedPosition(const char* fileName) const
{
    for (size_t i = 0; i < listedFiles_.size(); ++i)
        if (listedFiles_[i] == fileName)
            return static_cast<int>(i);
    return -1;
}

// Out-of-range positions, such as -1, are ignored.
void CRadioSettingsPnl::SelectFile(int position)
{
    if (position >= 0 && position < fileList_->count())
        fileList_->setCurrentRow(position);
}

// Returns 1 after a load and 0 when the position is out of range or the file is refused.
int CRadioSettingsPnl::LoadRegisterFile(int position)
{
    if (listedFiles_.empty() || position < 0 || position >= static_cast<int>(listedFiles_.size()))
        return 0;
    const std::string file = listedFiles_[static_cast<size_t>(position)] + ".prs";
    const std::string path = JoinFolder(registerFolder_, file);
    // The selected device decides the chip; before one is set, the previous set's chip carries
    // over.
    const uint16_t chip = deviceChip_ != 0 ? deviceChip_ : registerChip_;

    TabRadioSettings table(registerFolder_, file);
    std::string failure;
    // Reading stops at the first register a set cannot hold: the file is refused anyway.
    if (table.Read(RegisterSet::kMaxRows) == 0) {
        const char* reason = table.GetError();
        failure = reason != nullptr ? reason : "";
    } else {
        // MoreRows tells the check that the file held more registers than were read.
        failure = RegisterSet::Check(table.Rows(), table.MoreRows());
    }
    if (!failure.empty()) {
        platform::ShowMessageBox(platform::FormatText(kInvalidFormat, failure.c_str()),
                                 platform::MessageIcon::Exclamation);
        return 0; // the previous set, its chip and its path stay
    }

    // Set before ApplyMandatoryRegisters, which reads it; the path is stored only once the file
    // has passed the check.
    registerChip_ = chip;
    StoreLoadedFile(path, chip);
    loadedPath_ = path;

    registers_.Assign(table.Rows());
    while (registerList_->GetRowCount() > 0)
        registerList_->DeleteRow(registerList_->GetRowCount() - 1);
    // Reset so a file without a CHANNR row gives channel 0.
    channel_ = 0;
    ApplyMandatoryRegisters();
    // The list rows are built from registers_ after the mandatory values are applied, so the shown
    // values and channel_ include them.
    registers_.FillList();
    for (const TAB_RADIO_SETTINGS_REC& row : registers_.Rows()) {
        registerList_->InsertRow(CellText(row.REGNAME) + "\t" + platform::FormatText("0x%2.2X", row.REGVALUE));
        if (std::strcmp(row.REGNAME, kChannelRegister) == 0)
            channel_ = static_cast<uint8_t>(row.REGVALUE & 0xFF);
    }
    // The emptied list has no selection and the rows come without one: no register is chosen
    // until the user picks one, as the empty name and value edits say.
    registerList_->UpdateScrollBars();
    // ShowChannel sends no textChanged, hence the explicit flag below.
    ShowChannel();
    nameEdit_->clear();
    valueEdit_->clear();
    descriptionEdit_->clear();
    // With -1, Apply does nothing until a register is picked.
    currentRegister_ = -1;
    fileDeviceType_ = table.GetRfDevice();
    CheckRfDevice();
    channelChanged_ = true;
    return 1;
}

void CRadioSettingsPnl::StoreLoadedFile(const std::string& path, uint16_t chip)
{
    CPelagorSettings settings;
    settings.Load();
    // A path too long for the value would come back cut and name another file.
    settings.PathRegisterFile = path.size() < decltype(settings.PathRegisterFile)::kBufferSize ? path : std::string();
    settings.ChipType = chip;
    settings.Save();
}

void CRadioSettingsPnl::ApplyMandatoryRegisters()
{
    // Uses registerChip_, so callers set it before calling.
    registers_.ApplyMandatoryRegisters(registerChip_);
}

void CRadioSettingsPnl::OnBrowse()
{
    // The working directory is saved before the dialog and restored afterwards; if it cannot be
    // read, browsing is refused.
    std::vector<char> cwd(PATH_MAX + 1);
    if (getcwd(cwd.data(), cwd.size()) == nullptr) {
        platform::ShowMessageBox("Not able to retrieve current working directory.\r\nNot able to save file.",
                                 platform::MessageIcon::Exclamation);
        return;
    }
    const std::string path = GetOpenFileName(this, "Open", kFileFilter, registerFolder_);
    if (!path.empty()) {
        // Switches the list to the chosen file's folder, but only when that folder holds register
        // files.
        FillRegisterFileList(path);
        const int position = ListedPosition(path);
        if (position >= 0) {
            SelectFile(position);
            LoadRegisterFile(position); // which stores the path once the file has been read
        } else if (const std::string refusal = NoFileRefusal(path); !refusal.empty()) {
            // A FIFO, socket or device is told as a load of it would tell it.
            platform::ShowMessageBox(platform::FormatText(kInvalidFormat, TableOpenFailure(path, refusal).c_str()),
                                     platform::MessageIcon::Exclamation);
        } else {
            MessageBeep(); // no register file of a listed folder
        }
    }
    if (chdir(cwd.data()) != 0)
        platform::ShowMessageBox(
            "Not able to restore current directory.\r\nThis can cause failiure on closing of the Pelagor.",
            platform::MessageIcon::Exclamation);
}

void CRadioSettingsPnl::SaveRegisterFile()
{
    // The save dialog adds "prs" as the default extension; the file list is not refilled, so a new
    // file appears at the next fill.
    const std::string path = GetSaveFileName(this, "Save As", kFileFilter, "prs", registerFolder_);
    if (path.empty())
        return;
    // The names the panel holds stay as they are: the padding is the file's alone.
    std::string error;
    // Writes registers_ as it stands, including applied values and mandatory registers, tagged
    // with the loaded file's device type.
    if (RegisterFileWriter::Write(path, registers_.Rows(), &error, fileDeviceType_) == 0)
        platform::ShowMessageBox(error, platform::MessageIcon::Exclamation);
}

// ---------------------------------------------------------------- one register

void CRadioSettingsPnl::SelectRegister()
{
    // The list rows were inserted in the order of registers_, so a list row is also the index into
    // registers_.
    const int row = registerList_->GetCurSel();
    if (row < 0 || row >= registers_.RowCount())
        return;
    const TAB_RADIO_SETTINGS_REC& reg = registers_.Row(row);
    nameEdit_->setText(Latin1(reg.REGNAME));
    valueEdit_->setText(Latin1(platform::FormatText("0x%2.2X", reg.REGVALUE)));
    descriptionEdit_->setPlainText(Latin1(reg.REGDESCRIPTION));
    currentRegister_ = row;
}

void CRadioSettingsPnl::ApplyRegisterValue()
{
    // Needs a picked register and a value; currentRegister_ is checked again against the set's
    // size.
    if (nameEdit_->text().isEmpty() || valueEdit_->text().isEmpty())
        return;
    if (currentRegister_ < 0 || currentRegister_ >= registers_.RowCount())
        return;
    const std::string text = Bytes(valueEdit_->text());
    uint32_t value = 0;
    if (!ReadRegisterValueText(text, &value)) {
        platform::ShowMessageBox(platform::FormatText(kInvalidValue, text.c_str()), platform::MessageIcon::Exclamation);
        return;
    }
    // registers_ takes the parsed value, while the list cell below shows the text as typed: "5"
    // stays "5", not "0x05".
    registers_.SetValue(currentRegister_, value);
    const std::string name = registers_.Row(currentRegister_).REGNAME;
    if (name.find(kChannelRegister) != std::string::npos)
        channelEdit_->setText(QString::number(value)); // through the channel check
    registerList_->SetCellText(currentRegister_, -1, CellText(name.c_str()) + "\t" + text);
}

// ---------------------------------------------------------------- keys and layout

bool CRadioSettingsPnl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter on a list does what a double-click does.
            if (watched == fileList_) {
                // With no current row, currentRow is -1 and LoadRegisterFile returns 0.
                LoadRegisterFile(fileList_->currentRow());
                return true;
            }
            if (watched == registerList_) {
                SelectRegister();
                return true;
            }
        }
    }
    // Keys other than Return and Enter, and events on other widgets, go on to the base panel.
    return CPanel::eventFilter(watched, event);
}

void CRadioSettingsPnl::resizeEvent(QResizeEvent* event)
{
    CPanel::resizeEvent(event);
    LayoutControls();
}

// Children belong to the panel, not the group boxes, so inner controls are placed from each
// group's x. Example: width 400 gives w 300 and groups (300 - 40) / 3 = 86 wide; width 700 gives w
// 600 > 580 and groups 180 wide.
void CRadioSettingsPnl::LayoutControls()
{
    const int h = height();
    channelLabel_->setGeometry(10, 20, 80, kLabelHeight);
    channelEdit_->setGeometry(10, 20 + kLabelHeight + 2, 80, kEditHeight);

    const int w = std::max(width() - kLeftColumn, 0);
    settingsGroup_->setGeometry(kLeftColumn, 0, w, h);
    const int groupWidth = w > kNarrowLimit ? kWideGroup : std::max((w - 4 * kGroupGap) / 3, 0);
    const int top = kGroupTitle;
    // std::max keeps sizes at zero on a tiny panel. Example: height 300 gives group height 274,
    // bottom 292, button top 261, list top 36, list height 221.
    const int groupHeight = std::max(h - top - kInner, 0);
    const int bottom = top + groupHeight;
    QGroupBox* groups[] = {fileGroup_, registersGroup_, updateGroup_};
    for (int i = 0; i < 3; ++i)
        groups[i]->setGeometry(kLeftColumn + kGroupGap + i * (groupWidth + kGroupGap), top, groupWidth, groupHeight);

    const int innerWidth = std::max(groupWidth - 2 * kInner, 0);
    const int listTop = top + kGroupTitle;
    const int buttonTop = bottom - kInner - kButtonHeight;
    const int listHeight = std::max(buttonTop - kGap - listTop, 0);
    const int buttonWidth = std::min(kButtonWidth, innerWidth);

    const int fileX = fileGroup_->x() + kInner;
    fileList_->setGeometry(fileX, listTop, innerWidth, listHeight);
    browseButton_->setGeometry(fileX, buttonTop, buttonWidth, kButtonHeight);

    const int registersX = registersGroup_->x() + kInner;
    registerList_->setGeometry(registersX, listTop, innerWidth, listHeight);
    writeButton_->setGeometry(registersX, buttonTop, std::min(innerWidth, buttonWidth + 10), kButtonHeight);

    const int updateX = updateGroup_->x() + kInner;
    // With a 180-pixel group, inner width 164 gives a 109-pixel name edit and a 51-pixel value
    // edit.
    const int nameWidth = innerWidth * 2 / 3;
    const int valueX = updateX + nameWidth + kGap;
    const int valueWidth = std::max(innerWidth - nameWidth - kGap, 0);
    nameLabel_->setGeometry(updateX, listTop, nameWidth, kLabelHeight);
    valueLabel_->setGeometry(valueX, listTop, valueWidth, kLabelHeight);
    const int editTop = listTop + kLabelHeight + 2;
    nameEdit_->setGeometry(updateX, editTop, nameWidth, kEditHeight);
    valueEdit_->setGeometry(valueX, editTop, valueWidth, kEditHeight);
    const int descriptionTop = editTop + kEditHeight + kGap;
    descriptionEdit_->setGeometry(updateX, descriptionTop, innerWidth, std::max(buttonTop - kGap - descriptionTop, 0));
    applyButton_->setGeometry(updateX, buttonTop, innerWidth, kButtonHeight);
}
