#pragma once

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

namespace qmtest {

// A server the test starts is killed when the test program dies, so a crashed test never
// leaves it holding the output pipe that CTest waits on. Call before p.start().
inline void endWithTest(QProcess& p)
{
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

} // namespace qmtest
