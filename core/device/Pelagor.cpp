/*
 * Connects the capture engine's callbacks to the main program. Packets and capture error codes go
 * to a packet store. Busy state is posted to the main window, and questions and warnings become
 * exclamation message boxes. The window handle and the store pointer are process-wide atomics, so
 * the static getters and the free functions can read them from any thread. Each constructor
 * overwrites the handle, so the most recently constructed engine's window is the one used.
 */
#include "core/device/Pelagor.h"

#include "core/store/PacketManager.h"
#include "platform/MessageBox.h"

namespace {

std::atomic<platform::WindowHandle> mainWindow{0};
std::atomic<PacketManager*> packetStore{nullptr};

} // namespace

Pelagor::Pelagor(platform::WindowHandle window)
{
    mainWindow = window;
}

Pelagor::Pelagor(platform::WindowHandle window, const std::string& programFolder)
    : PelagorCore(programFolder)
{
    mainWindow = window;
}

Pelagor::~Pelagor()
{
    Shutdown();
}

void Pelagor::SetPacketManager(PacketManager* store)
{
    packetStore = store;
}

PacketManager* Pelagor::GetPacketManager()
{
    return packetStore.load();
}

platform::WindowHandle Pelagor::MainWindow()
{
    return mainWindow.load();
}

bool Pelagor::OnPacket(uint8_t* record, uint8_t numberIt, int length, uint8_t broadcastOnly, uint8_t* info)
{
    // Zeroed first, so the caller reads 0 even when no store takes the packet.
    if (info != nullptr)
        *info = 0;
    PacketManager* store = packetStore.load();
    // Without a store the packet has nowhere to go: end the capture rather than lose it quietly.
    if (store == nullptr)
        return false;
    // Any nonzero result of AddPacket keeps the capture going.
    return store->AddPacket(record, numberIt, length, broadcastOnly, info) != 0;
}

void Pelagor::OnCaptureEvent(int code)
{
    if (PacketManager* store = packetStore.load())
        store->AddErrorRecord(code);
}

void Pelagor::OnProgress(uint8_t on)
{
    PostBusyState(on != 0);
}

bool Pelagor::AskUser(const char* question)
{
    return AskYesNo(question);
}

void Pelagor::ShowMessage(const char* text)
{
    ShowWarning(text);
}

void PostBusyState(bool on)
{
    platform::PostWindowMessage(mainWindow.load(), platform::WM_BUSY_STATE, on ? 1 : 0, 0);
}

void ShowWarning(const std::string& text)
{
    platform::ShowMessageBox(text, platform::MessageIcon::Exclamation, platform::MessageButtons::Ok);
}

bool AskYesNo(const std::string& text)
{
    return platform::ShowMessageBox(text, platform::MessageIcon::Exclamation, platform::MessageButtons::YesNo) ==
           platform::MessageAnswer::Yes;
}
