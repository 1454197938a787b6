/*
 * Runs the drawing board on an editor window's picture. The board's settings are kept in a child
 * object of that window, so every board opened in the same window shares one settings value until
 * the holder saves.
 */
#include "annotate/EditorDraw.h"

#include "annotate/Log.h"
#include "annotate/TTextBoard.h"
#include "editor/TMainWin.h"

#include <optional>

namespace {

// The drawing tools' settings of one editor window, a child of it.
class BoardSettingsHolder : public QObject {
public:
    BoardSettingsHolder(TMainWin &editor, QString settingsFolder, QString programFolder)
        : QObject(&editor), m_settingsFolder(std::move(settingsFolder)), m_programFolder(std::move(programFolder))
    {
        setObjectName(QStringLiteral("BoardSettingsHolder"));
        // Saves when the window reports closed. The destructor saves too, but the first save
        // clears the value, so the second one returns without writing.
        connect(&editor, &TMainWin::closed, this, &BoardSettingsHolder::save);
    }
    ~BoardSettingsHolder() override { save(); }

    TTextBoardSettings &settings()
    {
        // Loaded on first use, and loaded again after each save.
        if (!m_settings)
            m_settings = LoadTextBoardSettings(m_settingsFolder, m_programFolder);
        return *m_settings;
    }

    static BoardSettingsHolder &of(TMainWin &editor, const QString &settingsFolder, const QString &programFolder)
    {
        // Found by object name among the editor's direct children, so a second call reuses the
        // first holder; the editor owns it.
        auto *holder = editor.findChild<BoardSettingsHolder *>(QStringLiteral("BoardSettingsHolder"),
                                                               Qt::FindDirectChildrenOnly);
        return holder ? *holder : *new BoardSettingsHolder(editor, settingsFolder, programFolder);
    }

private:
    void save()
    {
        // Nothing is written if the settings were never read or there is no settings folder.
        if (!m_settings || m_settingsFolder.isEmpty())
            return;
        if (const Status saved = SaveTextBoardSettings(*m_settings, m_settingsFolder); !saved)
            qCWarning(lcAnnotate) << saved.error().message;
        // The next board in this window reads the file again.
        m_settings.reset();
    }

    QString m_settingsFolder;
    QString m_programFolder;
    std::optional<TTextBoardSettings> m_settings;
};

} // namespace

bool runEditorDraw(TMainWin &editor, const QString &settingsFolder, const QString &programFolder)
{
    ImageDocument &document = editor.document();
    const Picture &picture = document.picture();
    // Only a picture under 2 pixels in both directions is refused; a 1 × 100 strip still opens.
    if (picture.width() < 2 && picture.height() < 2)
        return false;
    TTextBoardSettings &settings = BoardSettingsHolder::of(editor, settingsFolder, programFolder).settings();
    TTextBoard board(picture, settings, &editor, &editor);
    board.zoomTo(100);
    board.exec();
    // The edited settings are kept whether or not the picture changes.
    settings = board.editedSettings();
    // A null rendered picture leaves the document untouched.
    if (!board.renderedPicture())
        return false;
    document.replacePicture(*board.renderedPicture());
    return true;
}

void wireEditorDraw(TMainWin &editor, const QString &settingsFolder, const QString &programFolder)
{
    // The editor is captured by reference and the folders by value, so the command must not
    // outlive the window.
    editor.wireCommand(EditorCommand::Draw, {.run = [&editor, settingsFolder, programFolder] {
                                                 return runEditorDraw(editor, settingsFolder, programFolder);
                                             }});
}
