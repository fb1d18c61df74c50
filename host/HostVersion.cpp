// Placeholder translation unit until the host's own sources exist.
namespace Host {
const char* Version() { return "0.1.0"; }
} // namespace Host
