#pragma once
// An Apply environment that hands over a prepared input and keeps the
// messages Apply would show; everything else it is told is dropped.
#include "app/apply_procedure.h"

#include <QStringList>

namespace vela::test {

class MessageEnvironment final : public ApplyEnvironment {
public:
    ApplyInput input;
    QStringList messages;
    ApplyInput collect() override { return input; }
    void applyPointerSettings(const ProfileRecord &) override {}
    void macrosSaved(const MacroLibrarySnapshot &, const MacroSaveResult &) override {}
    void markApplied(int) override {}
    void showMessage(const QString &text) override { messages << text; }
};

} // namespace vela::test
