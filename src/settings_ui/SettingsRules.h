#pragma once

#include <QString>
#include <QStringList>

// The rules the settings dialogs apply to typed text, apart from the widgets.

// A file-name template the settings accept: not blank, and free of "\", "/" and "*" (the name
// must stay a bare name on every system the files may travel to).
bool ValidFilenameTemplate(const QString &text);

// The text as a whole number (blanks around it allowed), or `fallback` when it is none.
int NumberOr(const QString &text, int fallback);

// The saved templates as list items: the text split at line breaks (CR LF, LF or CR); a break at
// the very end starts no further item.
QStringList TemplateListItems(const QString &templateList);
// The items as stored: each followed by CR LF.
QString JoinTemplateList(const QStringList &items);
// What an empty list is filled with.
QString DefaultTemplateList();

// "#" in the template: the counter controls are shown.
bool TemplateUsesCounter(const QString &templateText);
// The reset button is worth showing: the counter controls are shown and the counter is not 1.
bool CounterResetVisible(const QString &templateText, const QString &counterText);

// The message texts show "\r" as a line break.
QString MessageText(const QString &text);

// The folder a typed output folder names, without a trailing "/": a leading "~" stands for the
// home folder, and a path that does not start at the root is taken from the home folder (the
// program's working folder means nothing to the user). Empty for blank text.
QString OutputFolderPath(const QString &typed);
