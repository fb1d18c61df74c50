/*
 * Wraps the platform's GET into one Response for the catalog. Request fills the platform options
 * from the timeouts, the size limit and fixed headers, runs the download, and turns the outcome
 * into either ok or one Portuguese error text. NetworkErrorText maps the platform's numeric
 * network errors to such texts.
 */
#include "Catalog/HttpClient.hpp"

#include "Catalog/CatalogAddress.hpp"
#include "Catalog/CatalogProduct.hpp"

#include "api/PlatformHttp.hpp"

namespace Kandelor::Http {

// Known codes get a fixed text. Any other code, for example 12345, reads as "erro de rede 12345".
std::string NetworkErrorText(std::uint32_t code) {
    switch (code) {
    case 12002:
        return "o servidor demorou demais para responder";
    case 12005:
    case 12006:
        return "endereco invalido";
    case 12007:
        return "endereco nao encontrado (sem internet, ou o nome do servidor esta errado)";
    case 12029:
        return "nao foi possivel conectar ao servidor";
    case 12030:
        return "a conexao caiu";
    case 12175:
        return "falha na conexao segura (certificado)";
    default:
        return "erro de rede " + std::to_string(code);
    }
}

Response Request(const std::string& method, const std::string& url, size_t maxBytes, const Timeouts& timeouts) {
    Response response;
    // Addresses in texts never carry a user name or password.
    const std::string shown = Catalog::WithoutCredentials(url);
    // Only GET is carried out. Any other method returns at once with the invalid-address text, and
    // no request is made.
    if (method != "GET") {
        response.error = "endereco invalido: " + shown;
        return response;
    }
    Platform::HttpOptions options;
    options.userAgent = UserAgent;
    // Both headers ask caches on the way not to serve a stored copy, so a download sees the
    // current file.
    options.headers = {"Cache-Control: no-cache", "Pragma: no-cache"};
    options.resolveTimeoutMs = timeouts.resolveMs;
    options.connectTimeoutMs = timeouts.connectMs;
    options.sendTimeoutMs = timeouts.sendMs;
    options.receiveTimeoutMs = timeouts.receiveMs;
    options.deadlineMs = timeouts.deadlineMs;
    options.maxBytes = maxBytes;
    Platform::HttpResult result = Platform::HttpGet(url, options);
    response.status = result.status;
    // The body is kept even when the request fails, so a caller can still look at what an error
    // status sent back.
    response.body = std::move(result.body);
    // Checks run in a fixed order, and the first one that matches sets the outcome: a bad address,
    // then an oversized body, then a transport error, then the status. ok is set only for status
    // 200 when none of the earlier failures happened.
    if (result.invalidAddress) {
        response.error = "endereco invalido: " + shown;
    } else if (result.tooLarge) {
        // The limit is shown in whole megabytes rounded down: a limit of 5242880 bytes reads "5
        // MB", and one of 1572864 bytes reads "1 MB".
        response.error = "arquivo grande demais (mais de " + std::to_string(maxBytes / 1048576) + " MB)";
    } else if (result.error != Platform::HttpErrorNone) {
        response.error = NetworkErrorText(result.error);
    } else if (result.status == 200) {
        response.ok = true;
    } else if (result.redirectRefused != Platform::HttpResult::Refusal::None) {
        using Refusal = Platform::HttpResult::Refusal;
        // The refusal kind picks the reason, and any kind other than the two named ones falls to
        // the scheme text. The target address also loses its credentials and passes through
        // VisibleText before it is shown.
        const char* why = result.redirectRefused == Refusal::ToPlainHttp ? "de https para http, sem conexao segura"
                          : result.redirectRefused == Refusal::TooMany   ? "redirecionamentos demais"
                                                                         : "so http e https sao seguidos";
        response.error = "o servidor redirecionou " + shown + " para " +
                         Catalog::VisibleText(Catalog::WithoutCredentials(result.redirectTarget)) + " (" +
                         std::to_string(result.status) + "), recusado: " + why;
    } else if (result.status == 404) {
        response.error = "arquivo nao encontrado no servidor (404): " + shown;
    } else {
        response.error = "o servidor respondeu " + std::to_string(result.status) + " para " + shown;
    }
    return response;
}

// Uses the default Timeouts.
Response Get(const std::string& url, size_t maxBytes) {
    return Request("GET", url, maxBytes);
}

} // namespace Kandelor::Http
