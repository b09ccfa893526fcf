#pragma once

#include <QByteArray>
#include <QString>

class Control;
class PaintManager;

// Builds a window's control tree from a layout file of the skin archive: the
// root Window element's settings, fonts, default attributes and pictures go to
// manager; the returned root is not attached yet (PaintManager::AttachRoot).
// Null when the layout is missing or malformed (the reason is logged).
Control* BuildLayout(const QString& file, PaintManager& manager);
Control* BuildLayoutFromXml(const QByteArray& xml, PaintManager& manager);

// A control of the kind a layout element names ("Button", "VerticalLayout",
// ...); null for an unknown element.
Control* CreateControl(const QString& element);
