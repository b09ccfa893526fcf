// The accounts page's field labels: each text ends short of the box it names.
#include "cfg_window_fixture.h"
#include "containers.h"
#include "text_render.h"

#include <QtMath>
#include <algorithm>

namespace {

// Pixels between a label's text and the box after it in the same row.
int GapBeforeBox(Control* label, Control* box) {
    const TextPlacement text = label->GetTextPlacement();
    const int textEnd = label->mapTo(label->window(), QPoint(0, 0)).x() + qCeil(text.box.right());
    return box->mapTo(box->window(), QPoint(0, 0)).x() - textEnd;
}

TEST_F(CfgWindowTest, FieldLabelsEndAsFarFromTheirBoxesAsTheirNeighbours) {
    OpenCfg();
    const struct {
        const char* box;
        bool neighbour; // a label whose text leaves room to spare
    } rows[] = {{"acnt_srv", false}, {"acnt_port", true}, {"acnt_pwd", true}, {"acnt_name", false}};
    int neighbourGap = 0;
    for (const auto& row : rows) {
        Control* box = CfgFind(row.box);
        ASSERT_NE(box, nullptr) << row.box;
        Control* line = box->GetParent();
        auto* container = qobject_cast<Container*>(line);
        ASSERT_NE(container, nullptr);
        Control* label = container->GetItemAt(container->GetItemIndex(box) - 1);
        const int gap = GapBeforeBox(label, box);
        SCOPED_TRACE(label->GetText().toStdString());
        EXPECT_FALSE(label->GetTextPlacement().cut);
        if (row.neighbour)
            neighbourGap = std::max(neighbourGap, gap);
        else
            EXPECT_GE(gap, neighbourGap - 1) << row.box;
    }
    EXPECT_GT(neighbourGap, 0);
}

} // namespace
