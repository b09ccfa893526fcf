#include "edit_limit.h"

#include "controls.h"

#include <QLineEdit>
#include <QValidator>

namespace {

class Utf8LengthValidator : public QValidator {
public:
    Utf8LengthValidator(size_t maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}

    State validate(QString& input, int&) const override {
        return static_cast<size_t>(input.toUtf8().size()) <= maxBytes_ ? Acceptable : Invalid;
    }

private:
    size_t maxBytes_;
};

} // namespace

void LimitEditBytes(Control* control, size_t maxBytes) {
    auto* edit = dynamic_cast<Edit*>(control);
    if (!edit)
        return;
    // Every character takes at least one byte: the length limit in characters
    // stops typing early, the validator refuses what would pass the byte limit.
    edit->SetMaxChar(static_cast<int>(maxBytes));
    edit->LineEdit()->setValidator(new Utf8LengthValidator(maxBytes, edit->LineEdit()));
}
