#pragma once

// The real program on a private X display with a window manager, opened on a grey picture in
// its editor, driven by XTest: the fixture of the board's program tests.

#include "OtherXClient.h"
#include "X11TestSupport.h"
#include "platform/x11/X11Desktop.h"
#include "support/ProgramWindows.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

inline constexpr xcb_keysym_t KeyReturn = 0xff0d;
inline const QRgb Grey = qRgb(180, 180, 180);

// The client area of the program's viewable window whose title holds `title`.
inline std::optional<QRect> windowTitled(const QString &title)
{
    for (const ProgramWindow &window : programWindows())
        if (window.viewable
            && runTool(
                QStringLiteral("xprop"), {QStringLiteral("-id"), window.id, QStringLiteral("_NET_WM_NAME")})
                   .contains(title))
            return window.bounds;
    return std::nullopt;
}

class ProgramEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        using X11TestSupport::waitUntil;
        ASSERT_TRUE(m_root.isValid());
        std::optional<QProcessEnvironment> environment
            = privateProgramEnvironment(m_root.path(), {QStringLiteral("pictures")});
        ASSERT_TRUE(environment);
        adjustEnvironment(*environment);
        QImage start(500, 350, QImage::Format_RGB32);
        start.fill(Grey);
        ASSERT_TRUE(start.save(picture(QStringLiteral("start.png"))));
        m_desktop = X11Desktop::connect();
        ASSERT_TRUE(m_desktop);
        ASSERT_TRUE(m_keys.ok());
        m_program = std::make_unique<QProcess>();
        m_program->setProcessEnvironment(*environment);
        m_program->setProcessChannelMode(QProcess::ForwardedChannels);
        m_program->start(QStringLiteral(QUORBEL_CAPTURE_EXE), {picture(QStringLiteral("start.png"))});
        ASSERT_TRUE(m_program->waitForStarted());
        ASSERT_TRUE(waitUntil([] { return windowTitled(QStringLiteral("start.png")).has_value(); }, 20000))
            << "the editor did not open";
        // The editor brings itself forward once it is shown.
        QTest::qWait(1000);
    }

    void TearDown() override
    {
        if (m_program && m_program->state() != QProcess::NotRunning) {
            m_program->terminate();
            if (!m_program->waitForFinished(10000))
                m_program->kill();
        }
    }

    // Changes the program's environment before it starts.
    virtual void adjustEnvironment(QProcessEnvironment &) { }

    QString picture(const QString &name) const { return m_root.filePath(QStringLiteral("pictures/") + name); }
    InputService &input() { return m_desktop->services().input; }

    void moveTo(QPoint point)
    {
        ASSERT_TRUE(input().movePointer(point));
        input().sync();
        QTest::qWait(60);
    }
    // `clicks` 2 is a double-click.
    void click(QPoint point, int clicks = 1)
    {
        moveTo(point);
        for (int i = 0; i < clicks; ++i)
            ASSERT_TRUE(input().click(MouseButton::Left));
        input().sync();
        QTest::qWait(200);
    }
    void key(int modifiers, xcb_keysym_t symbol)
    {
        m_keys.tap(modifiers, m_keys.keycode(symbol));
        m_keys.sync();
        QTest::qWait(100);
    }
    void type(const QString &text)
    {
        for (const QChar character : text)
            key(0, xcb_keysym_t(character.unicode()));
    }

    // "另存为" with a bare name: the dialog opens in the picture's folder.
    QImage saveAs(const QString &name)
    {
        using X11TestSupport::waitUntil;
        key(OtherXClient::Ctrl, 's');
        EXPECT_TRUE(waitUntil([] { return windowTitled(QStringLiteral("另存为")).has_value(); }, 10000));
        QTest::qWait(500);
        type(name);
        key(0, KeyReturn);
        const QString path = picture(name);
        EXPECT_TRUE(waitUntil([&] { return QFileInfo(path).size() > 0; }, 10000)) << "not saved";
        QTest::qWait(500);
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }

    // Opens the drawing board with its key; its client area, or nothing when it did not open.
    std::optional<QRect> openBoard()
    {
        key(0, 'd');
        if (!X11TestSupport::waitUntil(
                [] { return windowTitled(QStringLiteral("绘画")).has_value(); }, 10000))
            return std::nullopt;
        QTest::qWait(800);
        return windowTitled(QStringLiteral("绘画"));
    }
    // The board's tool button `slot` (0 select, 1 text, ... 9 watermark), stacked on the left.
    static QPoint toolButton(const QRect &board, int slot)
    {
        const int top = std::min(70, (board.height() - 300) / 2);
        return board.topLeft() + QPoint(17, top + 30 * slot + 14);
    }
    // A picture point on the board at 100 %: the view starts at x = 33 behind its frame.
    static QPoint onPicture(const QRect &board, QPoint point)
    {
        return board.topLeft() + QPoint(34, 1) + point;
    }
    // Presses OK and waits for the board to close.
    void pressOk(const QRect &board)
    {
        click(board.topLeft() + QPoint(board.width() - 74 + 35, board.height() - 62 + 13));
        EXPECT_TRUE(X11TestSupport::waitUntil(
            [] { return !windowTitled(QStringLiteral("绘画")).has_value(); }, 10000))
            << "OK did not close the board";
    }

    QTemporaryDir m_root;
    std::unique_ptr<X11Desktop> m_desktop;
    OtherXClient m_keys;
    std::unique_ptr<QProcess> m_program;
};
