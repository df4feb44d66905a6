/*
 * Builds the program's main window on the test program and protocol folders, on top of the
 * settings fixture, and records every message box the window raises. Each box reaches the
 * GuiPlatform member, whose handler appends the request to boxes and answers it with the front of
 * answers, or with the default answer for its buttons once answers is empty. Open creates,
 * configures, shows and waits for the window; Close and TearDown destroy it and then run pending
 * events. Tests queue answers before the action that asks and clear boxes before the action whose
 * boxes they check.
 */
#pragma once

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "core/host/CPelagorSettings.h"
#include "gui/CMarlinexDlg.h"
#include "gui/CommandIds.h"
#include "gui/GuiPlatform.h"
#include "gui/MessageBeep.h"
#include "gui/panels/CSetupPnl.h"
#include "tests/support/SettingsFixture.h"

namespace testsupport {

// A main window on the real program tree, with every message box recorded and answered.
class MainWindowFixture : public SettingsFixture {
protected:
    // Each folder comes from a build-time macro joined by literal concatenation and ends in a
    // slash, so a relative name can be appended directly.
    static std::string ProgramFolder() { return PELAGOR_TEST_PROGRAM_DIR "/"; }
    static std::string ProtocolsFolder() { return PELAGOR_TEST_PROTOCOLS_DIR "/"; }
    static std::string Plugin(const std::string& relative) { return ProtocolsFolder() + relative; }

    // The window is destroyed first, then pending events are run, so nothing posted for it stays
    // queued into the next test.
    void TearDown() override
    {
        window.reset();
        QCoreApplication::processEvents();
    }

    struct Options {
        bool extendedChannels = false;
        bool hardwareFilters = false;
        std::string deviceName;
        std::string configuration;
        CMarlinexDlg::EngineFactory engineFactory;
    };

    // Assigning window destroys any window from an earlier Open; every option is set before Create
    // so the window is built with it, and the returned reference lives only until the next Open,
    // Close or TearDown.
    CMarlinexDlg& Open(const std::string& pluginPath, const Options& options)
    {
        window = std::make_unique<CMarlinexDlg>(nullptr, ProgramFolder(), options.engineFactory);
        window->SetExtendedChannels(options.extendedChannels);
        window->SetPluginPath(pluginPath);
        window->SetHardwareFilters(options.hardwareFilters);
        window->SetDeviceName(options.deviceName);
        window->SetConfigurationFileName(options.configuration);
        window->Create();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }
    CMarlinexDlg& Open(const std::string& pluginPath) { return Open(pluginPath, Options{}); }

    // Closes the window as the user does, and destroys it.
    void Close()
    {
        // close goes through the window's own close handling, the path that stores its settings,
        // before reset destroys it.
        window->close();
        window.reset();
        QCoreApplication::processEvents();
    }

    // A fresh settings object is loaded from the store, so this reads what was last written, not
    // what the open window holds in memory.
    template <typename T>
    static T Stored(const std::function<T(const CPelagorSettings&)>& read)
    {
        CPelagorSettings settings;
        settings.Load();
        return read(settings);
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const platform::MessageBoxRequest& request : boxes)
            texts.push_back(request.text);
        return texts;
    }

    std::string Title() const { return window->windowTitle().toStdString(); }

    // Presses Start, answering the first yes questions with Yes, and sees the start refused
    // with exactly these boxes and beeps: no capture, the store out of its capturing state.
    void ExpectRefusedStart(const std::vector<std::string>& texts, int beeps, int yes = 0)
    {
        // Only boxes raised by this start are compared; the queued Yes answers go to the first
        // questions asked and any later question gets its default answer.
        boxes.clear();
        for (int i = 0; i < yes; ++i)
            answers.push_back(platform::MessageAnswer::Yes);
        const int beepsBefore = MessageBeepCount();
        window->OnCommand(command::kStart);
        EXPECT_EQ(Texts(), texts);
        EXPECT_EQ(MessageBeepCount(), beepsBefore + beeps);
        EXPECT_FALSE(window->Capturing());
        EXPECT_FALSE(window->Store().CaptureRunning());
    }

    // Selects the first entry of the device list whose text holds part; false when none does.
    bool SelectDevice(const std::string& part)
    {
        QListWidget* devices = window->DevicePanel()->DeviceList();
        for (int row = 0; row < devices->count(); ++row)
            if (devices->item(row)->text().toStdString().find(part) != std::string::npos) {
                devices->setCurrentRow(row);
                return true;
            }
        return false;
    }

    std::vector<platform::MessageBoxRequest> boxes;
    std::deque<platform::MessageAnswer> answers;
    // Declared after boxes and answers, so both exist before the handler can run; window is
    // declared after platform and is therefore destroyed before it.
    GuiPlatform platform{[this](const platform::MessageBoxRequest& request) {
        boxes.push_back(request);
        if (answers.empty())
            return platform::DefaultAnswer(request.buttons);
        const platform::MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }};
    std::unique_ptr<CMarlinexDlg> window;
};

} // namespace testsupport
