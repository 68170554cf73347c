#include "tools/ctl/ctl.h"

namespace vela::ctl {

int Show(const Args &)
{
    return Fail(kBadUsage, QStringLiteral("show is not built yet."));
}

} // namespace vela::ctl
