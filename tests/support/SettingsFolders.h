#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A settings folder and a program folder of their own, for tests that read and write the
// settings files the program keeps in them.
class SettingsFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QDir(m_root.path()).mkpath(QStringLiteral("settings"));
        QDir(m_root.path()).mkpath(QStringLiteral("program"));
    }
    QString settingsFolder() const { return m_root.path() + QStringLiteral("/settings/"); }
    QString programFolder() const { return m_root.path() + QStringLiteral("/program/"); }

    QTemporaryDir m_root;
};
