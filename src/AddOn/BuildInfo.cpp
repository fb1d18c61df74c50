namespace Kandelor {
const char* BuildVersion() {
    return "0.1.0";
}
} // namespace Kandelor
