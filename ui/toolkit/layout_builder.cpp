/*
 * Turns layout XML into a control tree. Build checks that the root is Window, copies its
 * attributes into the manager's settings and hands top-level Font, Default and Image elements to
 * the manager. The first other element becomes the root control, and later control elements are
 * skipped. BuildControl creates each control, applies the element's Default attributes and then
 * its own, and recurses into child elements, attaching each through AddChild according to the
 * parent's kind. Unknown elements, and children a parent refuses, are dropped with a warning
 * instead of failing the build.
 */
#include "layout_builder.h"

#include "attributes.h"
#include "list.h"
#include "skin_archive.h"

#include <QDebug>
#include <QXmlStreamReader>
#include <memory>

// Names are matched case-sensitively; the caller owns the new control.
Control* CreateControl(const QString& element) {
    if (element == "Control")
        return new Control;
    if (element == "Label")
        return new Label;
    if (element == "Text")
        return new Text;
    if (element == "Button")
        return new Button;
    if (element == "Option")
        return new Option;
    if (element == "CheckBox")
        return new CheckBox;
    if (element == "Edit")
        return new Edit;
    if (element == "Combo")
        return new Combo;
    if (element == "Slider")
        return new Slider;
    if (element == "Progress")
        return new Progress;
    if (element == "Container")
        return new Container;
    if (element == "VerticalLayout")
        return new VerticalLayout;
    if (element == "HorizontalLayout")
        return new HorizontalLayout;
    if (element == "TabLayout")
        return new TabLayout;
    if (element == "List")
        return new List;
    if (element == "ListHeader")
        return new ListHeader;
    if (element == "ListHeaderItem")
        return new ListHeaderItem;
    if (element == "ListLabelElement")
        return new ListLabelElement;
    if (element == "ListContainerElement")
        return new ListContainerElement;
    return nullptr;
}

namespace {

class Builder {
public:
    Builder(const QByteArray& xml, PaintManager& pm) : xml_(xml), pm_(pm) {}

    Control* Build() {
        // Held in a unique_ptr so that a read error after the root was built deletes it.
        std::unique_ptr<Control> root;
        if (!xml_.readNextStartElement() || xml_.name() != QLatin1String("Window")) {
            Fail("the root element is not Window");
            return nullptr;
        }
        ApplyWindow();
        while (xml_.readNextStartElement()) {
            const QString element = xml_.name().toString();
            if (element == "Font")
                AddFont();
            else if (element == "Default")
                AddDefault();
            else if (element == "Image")
                Preload();
            else if (!root) {
                root.reset(BuildControl());
                // BuildControl has already read through the control's end element, so skipping
                // here would lose the next sibling.
                continue;
            }
            // Font, Default and Image read only attributes and leave the reader on their start
            // element; this skip also drops any control element after the root.
            if (xml_.tokenType() == QXmlStreamReader::StartElement)
                xml_.skipCurrentElement();
        }
        if (xml_.hasError()) {
            Fail(xml_.errorString());
            return nullptr;
        }
        // A layout with no control returns null after the warning.
        if (!root)
            Fail("no control in the layout");
        return root.release();
    }

private:
    QXmlStreamReader xml_;
    PaintManager& pm_;
    int nextFont_ = 0;

    void Fail(const QString& why) {
        qWarning("layout cannot be built: %s (line %lld)", qPrintable(why),
                 static_cast<long long>(xml_.lineNumber()));
    }

    // An absent attribute reads as an empty string.
    QString Attr(const char* name) const { return xml_.attributes().value(QLatin1String(name)).toString(); }

    void ApplyWindow() {
        WindowSettings& s = pm_.Settings();
        for (const auto& a : xml_.attributes()) {
            const QString name = a.name().toString();
            const QString value = a.value().toString();
            if (name == "size")
                s.size = ParseSize(value);
            else if (name == "sizebox")
                s.sizeBox = ParseMargins(value);
            else if (name == "caption")
                s.caption = ParseMargins(value);
            else if (name == "mininfo")
                s.minInfo = ParseSize(value);
            else if (name == "maxinfo")
                s.maxInfo = ParseSize(value);
            else if (name == "roundcorner")
                s.roundCorner = ParseSize(value);
        }
    }

    void AddFont() {
        // Missing ids count on from the previous font: ids 0, none, 5, none give 0, 1, 5, 6.
        const int index = ParseInt(Attr("id"), nextFont_);
        nextFont_ = index + 1;
        QFont font(Attr("name"));
        const int size = ParseInt(Attr("size"), 12);
        // A missing size means 12; zero or less keeps QFont's default size.
        if (size > 0)
            font.setPixelSize(size);
        font.setBold(ParseBool(Attr("bold")));
        font.setUnderline(ParseBool(Attr("underline")));
        font.setItalic(ParseBool(Attr("italic")));
        pm_.AddFont(index, font, ParseBool(Attr("default")));
    }

    void AddDefault() { pm_.SetDefaultAttributes(Attr("name"), Attr("value")); }

    void Preload() { LoadSkinImage(Attr("name")); }

    // At a control's start element; reads through its end element.
    Control* BuildControl() {
        const QString element = xml_.name().toString();
        Control* control = CreateControl(element);
        if (!control) {
            // Unknown kinds are left out with everything inside them.
            qWarning("layout element %s is not known; left out", qPrintable(element));
            xml_.skipCurrentElement();
            return nullptr;
        }
        std::unique_ptr<Control> guard(control);
        const QString defaults = pm_.GetDefaultAttributes(element);
        // Defaults go first so that the element's own attributes override them.
        if (!defaults.isEmpty())
            control->ApplyAttributeList(defaults);
        for (const auto& a : xml_.attributes())
            control->SetAttribute(a.name().toString(), a.value().toString());
        // readNextStartElement returns false at this control's end element, which ends the loop.
        while (xml_.readNextStartElement()) {
            Control* child = BuildControl();
            // A null child was an unknown element that has already been skipped and reported.
            if (child && !AddChild(control, child)) {
                qWarning("layout element %s cannot hold %s; left out", qPrintable(element),
                         qPrintable(child->GetClass()));
                delete child;
            }
        }
        return guard.release();
    }

    static bool AddChild(Control* parent, Control* child) {
        // A combo box takes only list label elements; a control that is neither a list, a combo
        // box nor a container holds nothing.
        if (auto* list = qobject_cast<List*>(parent))
            return list->Add(child);
        if (auto* combo = qobject_cast<Combo*>(parent)) {
            auto* item = qobject_cast<ListLabelElement*>(child);
            return item && combo->Add(item);
        }
        if (auto* container = qobject_cast<Container*>(parent))
            return container->Add(child);
        return false;
    }
};

} // namespace

Control* BuildLayoutFromXml(const QByteArray& xml, PaintManager& manager) {
    Builder builder(xml, manager);
    return builder.Build();
}

Control* BuildLayout(const QString& file, PaintManager& manager) {
    QByteArray xml;
    // A missing file yields null with a warning that names the archive.
    if (!ReadSkinFile(file, xml)) {
        qWarning("layout %s is missing from the skin archive %s", qPrintable(file),
                 qPrintable(ResourceZipPath()));
        return nullptr;
    }
    return BuildLayoutFromXml(xml, manager);
}
