#pragma once

#include "document/element.h"
#include "session/lessoncommand.h"

#include <memory>

namespace velunar::editor {

// A page's background value changed; with `alsoDefault` the lesson's default background for new
// pages takes the same value.
class PageBackgroundCommand : public LessonCommand {
public:
    PageBackgroundCommand(document::Lesson &lesson, int page, const QString &value,
                          bool alsoDefault);

    void undo() override;
    void redo() override;

private:
    QString m_value;
    bool m_alsoDefault;
    // Page and root headers before and after the first redo.
    std::unique_ptr<document::Element> m_pageBefore, m_pageAfter, m_rootBefore, m_rootAfter;
};

} // namespace velunar::editor
