// The session's settings record.
#include "frontend/session.h"

namespace frontend {

namespace {
SessionSettings settings;
}  // namespace

SessionSettings& session() { return settings; }

}  // namespace frontend
