#pragma once

class QObject;

namespace velunar::editor {

// Qt's own zh_CN translations (qtbase: the file, font and colour dialogs and the message-box
// buttons), so the standard dialogs speak Chinese like the rest of the editor. The translator
// becomes a child of parent. False when the translations are not installed: the dialogs then
// stay in English and nothing else changes.
bool installQtChineseTranslations(QObject *parent);

} // namespace velunar::editor
