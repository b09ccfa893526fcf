/*
 * Registers font substitutions so the skins' Windows face names, three CJK faces and Arial,
 * resolve to faces installed here.
 */
#include "skin_fonts.h"

#include <QFont>
#include <QString>

void InstallSkinFontSubstitutes() {
    const QString cjk = QStringLiteral("WenQuanYi Micro Hei");
    QFont::insertSubstitution(QStringLiteral("宋体"), cjk);
    QFont::insertSubstitution(QStringLiteral("SimSun"), cjk);
    QFont::insertSubstitution(QStringLiteral("黑体"), cjk);
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
}
