#pragma once
// Host error codes. Every host operation returns one; 0 is success, failures have the form 0x8106xxxx.

#include <cstdint>

using GSErrCode = std::int32_t;

namespace HostErrors {
constexpr GSErrCode Code(std::uint32_t bits) {
    return static_cast<GSErrCode>(bits);
}
} // namespace HostErrors

constexpr GSErrCode NoError = 0;
constexpr GSErrCode APIERR_GENERAL = HostErrors::Code(0x81060001u);
constexpr GSErrCode APIERR_MEMFULL = HostErrors::Code(0x81060002u);
constexpr GSErrCode APIERR_CANCEL = HostErrors::Code(0x81060003u);
constexpr GSErrCode APIERR_BADID = HostErrors::Code(0x81060065u);
constexpr GSErrCode APIERR_BADINDEX = HostErrors::Code(0x81060066u);
constexpr GSErrCode APIERR_BADPARS = HostErrors::Code(0x81060068u);
constexpr GSErrCode APIERR_BADPOLY = HostErrors::Code(0x81060069u);
constexpr GSErrCode APIERR_BADDATABASE = HostErrors::Code(0x8106006Au);
constexpr GSErrCode APIERR_NOPLAN = HostErrors::Code(0x810600CBu);
constexpr GSErrCode APIERR_NOTMINE = HostErrors::Code(0x81060132u);
constexpr GSErrCode APIERR_REFUSEDCMD = HostErrors::Code(0x81060388u);
constexpr GSErrCode APIERR_READONLY = HostErrors::Code(0x8106038Au);
constexpr GSErrCode APIERR_NEEDSUNDOSCOPE = HostErrors::Code(0x8106038Du);

// Codes the host returns that carry no name in the add-on's table.
constexpr GSErrCode APIERR_NO3D = HostErrors::Code(0x810600C9u);       // element has no 3D geometry
constexpr GSErrCode APIERR_NOTOFFERED = HostErrors::Code(0x81060387u); // operation not offered by this host
