#pragma once

#include <QDialog>
#include <QImage>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QRadioButton;

namespace velunar::editor {

struct EditorState;

// "设置页面背景": picks one of the twelve built-in backgrounds or a picture file. In default
// mode it edits the settings' default background (and the open project's project-wide
// background); in page mode the background of one page of the open project.
class BackgroundChooser : public QDialog {
    Q_OBJECT
public:
    enum class Mode { DefaultBackground, PageBackground };
    // Paints the chosen picture over the page window's background canvas and redraws it; a null
    // image (a file that is missing or no picture) paints nothing.
    using CanvasPainter = std::function<void(const QImage &)>;

    BackgroundChooser(EditorState &state, Mode mode, int pageNumber = 0, QWidget *parent = nullptr);

    void setCanvasPainter(CanvasPainter painter);

    // 1..12 a built-in background, 13 the custom picture; 0 when nothing could be selected.
    int selection() const { return m_selection; }
    QString rememberedValue() const { return m_remembered; }

    static QString pictureFilter();

private:
    void buildControls();
    void fill();
    std::optional<QString> currentValue() const;
    QRadioButton *radioByTag(int tag) const;
    QLabel *thumbnailByTag(int tag) const;
    void select(int tag);
    void radioClicked();
    void chooseCustomPicture();
    void confirm();
    QString newValue() const;

    EditorState &m_state;
    Mode m_mode;
    int m_pageNumber;
    CanvasPainter m_painter;
    bool m_filled = false;
    int m_selection = 0;
    QString m_remembered;
    QCheckBox *m_globalBox = nullptr;
};

// The Default background command.
void runDefaultBackgroundChooser(EditorState &state, QWidget *parent);
// The page window's `背景按钮`: edits page pageNumber of the open project. Returns true when the
// user confirmed (the page's background changed, as one undoable step).
bool runPageBackgroundChooser(EditorState &state, int pageNumber,
                              BackgroundChooser::CanvasPainter painter, QWidget *parent);

} // namespace velunar::editor
