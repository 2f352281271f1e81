/*
 * Checks that network settings written by set come back through get, using a fake service in place
 * of the real file system. set turns five values into a complete interface file, and get parses
 * that file and picks out one key. The failure tests separate the problems that raise an error
 * from those that quietly give the caller's default.
 */
#include "console/config/NetworkConfigUtil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "console/system/AppliancePaths.h"
#include "fakes/FakeApplianceService.h"
#include "support/RaisedError.h"

namespace console {
namespace {

using test::errorRaisedBy;
using test::RaisedError;

class NetworkConfigUtilTest : public ::testing::Test {
 protected:
  test::FakeApplianceService service_;
  const std::string path_ = AppliancePaths::kInterfaceFile;
};

TEST_F(NetworkConfigUtilTest, SetWritesExactlyThirteenLinesAndGetReadsThemBack) {
  // The old content proves that set replaces the file instead of merging into it: OLDKEY must be
  // gone afterwards.
  service_.setFile(path_, "OLDKEY=1\nIPADDR=10.9.9.9\n");
  // The blank and the hash in the first name server go out unescaped and still read back whole,
  // since a hash starts a comment only at the beginning of a line.
  NetworkConfigUtil::set(service_, "192.168.1.50", "255.255.255.0", "192.168.1.1", "8.8 #8",
                         "8.8.4.4");

  EXPECT_EQ(service_.writes(),
            std::vector<std::string>{"/etc/sysconfig/network-scripts/ifcfg-eth0"});
  EXPECT_EQ(service_.file(path_),
            "DEVICE=eth0\nONBOOT=yes\nBOOTPROTO=static\nIPADDR=192.168.1.50\n"
            "NETMASK=255.255.255.0\nGATEWAY=192.168.1.1\nTYPE=Ethernet\nUSERCTL=no\n"
            "PEERDNS=yes\nIPV6INIT=no\nNM_CONTROLLED=yes\nDNS1=8.8 #8\nDNS2=8.8.4.4\n");

  EXPECT_EQ(NetworkConfigUtil::get(service_, "IPADDR", "none"), "192.168.1.50");
  EXPECT_EQ(NetworkConfigUtil::get(service_, "NETMASK", "none"), "255.255.255.0");
  EXPECT_EQ(NetworkConfigUtil::get(service_, "GATEWAY", "none"), "192.168.1.1");
  EXPECT_EQ(NetworkConfigUtil::get(service_, "DNS1", "none"), "8.8 #8");
  EXPECT_EQ(NetworkConfigUtil::get(service_, "DNS2", "none"), "8.8.4.4");
  EXPECT_EQ(NetworkConfigUtil::get(service_, "OLDKEY", "none"), "none");
}

TEST_F(NetworkConfigUtilTest, EmptySecondNameServerReadsBackAsEmptyNotDefault) {
  NetworkConfigUtil::set(service_, "10.0.0.2", "255.0.0.0", "10.0.0.1", "10.0.0.1", "");
  // The line feeds on both sides pin a complete line with nothing after the equals sign.
  EXPECT_NE(service_.file(path_)->find("\nDNS2=\n"), std::string::npos);
  EXPECT_EQ(NetworkConfigUtil::get(service_, "DNS2", "none"), "");
}

TEST_F(NetworkConfigUtilTest, NonAsciiValueComesBackOneCharacterPerByte) {
  NetworkConfigUtil::set(service_, "caf\xC3\xA9", "", "", "", "");
  // Bytes C3 and A9 are read as U+00C3 and U+00A9, which become C3 83 and C2 A9 in UTF-8, so
  // non-ASCII text does not survive a round trip.
  EXPECT_EQ(NetworkConfigUtil::get(service_, "IPADDR", std::nullopt), "caf\xC3\x83\xC2\xA9");
}

TEST_F(NetworkConfigUtilTest, MissingKeyGivesTheDefaultAsPassed) {
  service_.setFile(path_, "DEVICE=eth0\nIPADDR=10.0.0.2\n");
  EXPECT_EQ(NetworkConfigUtil::get(service_, "GATEWAY", "Not configured"), "Not configured");
  EXPECT_EQ(NetworkConfigUtil::get(service_, "GATEWAY", std::nullopt), std::nullopt);
  // Keys are matched case-sensitively.
  EXPECT_EQ(NetworkConfigUtil::get(service_, "ipaddr", std::nullopt), std::nullopt);
}

TEST_F(NetworkConfigUtilTest, MissingFileRaisesReadErrorNotDefault) {
  EXPECT_EQ(errorRaisedBy([&] { NetworkConfigUtil::get(service_, "IPADDR", "none"); }),
            (RaisedError{"Error reading from file", ENOENT}));
}

TEST_F(NetworkConfigUtilTest, ReadErrorGivesTheDefaultEvenForAKeyAlreadyRead) {
  service_.setFile(path_, "IPADDR=10.0.0.2\n");
  service_.failStreamReadsOf(path_);
  EXPECT_EQ(NetworkConfigUtil::get(service_, "IPADDR", "none"), "none");
  EXPECT_EQ(NetworkConfigUtil::get(service_, "IPADDR", std::nullopt), std::nullopt);
}

TEST_F(NetworkConfigUtilTest, MalformedEscapePassesThrough) {
  // The bad escape belongs to GATEWAY, yet asking for IPADDR fails too, because the whole file is
  // parsed before the lookup.
  service_.setFile(path_, "IPADDR=10.0.0.2\nGATEWAY=\\u12\n");
  EXPECT_THROW(NetworkConfigUtil::get(service_, "IPADDR", "none"), std::invalid_argument);
}

TEST_F(NetworkConfigUtilTest, WriteFailurePassesThrough) {
  service_.failWritesTo(path_);
  EXPECT_EQ(errorRaisedBy([&] {
              NetworkConfigUtil::set(service_, "10.0.0.2", "255.0.0.0", "10.0.0.1", "10.0.0.1", "");
            }),
            (RaisedError{"Error writing to file", ENOSPC}));
}

}  // namespace
}  // namespace console
