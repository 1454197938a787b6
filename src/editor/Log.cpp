/*
 * Defines the editor's logging category under the name "quorbel.editor".
 */
#include "editor/Log.h"

Q_LOGGING_CATEGORY(lcEditor, "quorbel.editor")
