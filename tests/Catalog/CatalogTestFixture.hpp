#pragma once
// What the catalog's tests share: a certificate authority made for the run and trusted through SSL_CERT_FILE, a
// cache folder of the test's own, and no proxy, so that only loopback servers are ever reached.

#include "LoopbackServer.hpp"
#include "Support/EnvironmentGuard.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace TestSupport {

class CatalogTest : public ::testing::Test {
protected:
    static TestAuthority& Authority() {
        static TestAuthority authority;
        return authority;
    }
    void SetUp() override {
        folder_ =
            std::filesystem::temp_directory_path() / ("solvane-catalog-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        ASSERT_TRUE(Authority().WriteCaFile(folder_ / "ca.pem"));
        env_.Set("SSL_CERT_FILE", (folder_ / "ca.pem").c_str());
        env_.Set("XDG_CACHE_HOME", (folder_ / "cache").c_str());
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            env_.Set(name, nullptr);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
    EnvironmentGuard env_;
};

} // namespace TestSupport
