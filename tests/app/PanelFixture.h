/*
 * Gives panel tests a temporary root with "program" and "config" folders, whose paths go into
 * PanelStartup. The fake desktop, hotkey and sound services are bundled into PanelServices for the
 * app under test. Settings can be stored into the config tree and loaded back from it.
 * closeMessageBox produces a modal handler that copies a message box's text into a caller's string
 * and closes the window.
 */
#pragma once

#include "app/QuorbelApp.h"
#include "app/TMainPanel.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakeHotkeyService.h"
#include "platform/fake/FakeSoundService.h"
#include "support/ModalWatcher.h"

#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

// The text of a message box, closing it.
inline std::function<void(QWidget *)> closeMessageBox(QString &text)
{
    // The string is captured by reference, so it must outlive the returned function.
    return [&text](QWidget *modal) {
        // Modals that are not message boxes are closed without changing the text.
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            text = box->text();
        modal->close();
    };
}

// A panel on the in-memory desktop, with its own settings and program folders.
class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the temporary directory cannot be created, SetUp stops here and no folders are made.
        ASSERT_TRUE(m_root.isValid());
        QDir(m_root.path()).mkpath(QStringLiteral("program"));
        QDir(m_root.path()).mkpath(QStringLiteral("config"));
    }
    PanelStartup startup(bool silent = false) const
    {
        return {m_root.path() + QStringLiteral("/program"), m_root.path() + QStringLiteral("/config"), silent};
    }
    PanelServices services() { return {desktop.services(), hotkeys, sound}; }
    QString settingsFolder() const { return m_root.path() + QStringLiteral("/config/Quorbel/QBC/"); }
    TProgramSettings storedSettings() const
    {
        return LoadSettings(settingsFolder(), m_root.path() + QStringLiteral("/program"));
    }
    void store(const TProgramSettings &settings) const
    {
        // SetUp makes only "config", so the deeper settings folder is created on the first store.
        QDir().mkpath(settingsFolder());
        ASSERT_TRUE(::SaveSettings(settings, settingsFolder()));
    }
    QString path(const QString &relative) const { return m_root.path() + QLatin1Char('/') + relative; }

    QTemporaryDir m_root;
    FakeDesktop desktop;
    FakeHotkeyService hotkeys;
    FakeSoundService sound{false};
};
