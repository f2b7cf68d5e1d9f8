// An update that loses its power: the real updater killed after each kernel call of its flash
// phase (and during the backup), the flash taken as the appliance boots it, and the updater run
// again. The second run ends with 0 and the new flash, or with 20 and the old one, byte for byte.
#include <string>
#include <vector>

#include "updater_scenario.h"

namespace {

using namespace updater_scenario;

constexpr uint32_t B = 16384;
constexpr const char *kBackup = "/volume1/upd@te/b@ckup";
constexpr const char *kRecord = "/volume1/upd@te/fl@shing";
constexpr int kFlashFailed = 20;

// Every partition's bytes (the FIS directory's included), by device.
using FlashBytes = std::vector<std::string>;

FlashBytes read_flash(const Sandbox &sb, size_t partitions)
{
    FlashBytes bytes;
    for (size_t i = 0; i < partitions; ++i)
        bytes.push_back(sb.read("/dev/mtd" + std::to_string(i)));
    return bytes;
}

// Which partitions differ, for the failure message.
std::string differing(const FlashBytes &have, const FlashBytes &want)
{
    std::string text;
    for (size_t i = 0; i < want.size(); ++i) {
        if (i >= have.size() || have[i] != want[i])
            text += " /dev/mtd" + std::to_string(i);
    }
    return text.empty() ? " none" : text;
}

int count_messages(const Sandbox &sb, const std::string &head)
{
    int n = 0;
    for (const std::string &m : sb.syslog_messages())
        n += m.rfind(head, 0) == 0;
    return n;
}

// The resize update: zImage outgrew its four blocks and takes one from AllLib.tgz, the partition
// with the most to spare; rd.gz and AllLib.tgz move up one block.
struct Appliance {
    FlashSetup flash;
    PackageSetup package;

    Appliance()
    {
        flash = normal_flash();
        flash.erase_block = B;
        package.images = model_images(false, 3000);
        package.images["zImage"] = pattern("new zImage", 4 * B + 2000);
        package.images["rd.bin"] = pattern("new rd.bin", 3 * B + 100);
        package.images["AllLib.tgz"] = pattern("new AllLib", 20000);
    }

    static Appliance single_device()
    {
        Appliance a;
        a.flash = single_device_flash();
        a.package.images["zImage"] = pattern("new zImage", 16 * B + 100);
        return a;
    }

    void build(Sandbox &sb) const
    {
        build_appliance(sb, ApplianceSetup{});
        build_flash(sb, flash);
        build_package(sb, package);
        fake_update_tools(sb);
        sb.write(kInstalledUpdater, host_file(UPDATER_PATH), 0755);
    }
};

RunResult run_updater(Sandbox &sb)
{
    return sb.run({kInstalledUpdater}, RunOptions{});
}

std::string dump(const Sandbox &sb, const RunResult &r)
{
    std::string text = "status " + std::to_string(r.status) + "\nsyslog:\n";
    for (const std::string &line : sb.syslog_messages())
        text += "  " + line + "\n";
    text += "journal:\n";
    for (const std::string &line : sim_journal(sb))
        text += "  " + line + "\n";
    return text;
}

class InterruptedUpdate : public SandboxFixture {
protected:
    // A clean run of the update: its kernel calls and the flash it leaves.
    void SetUp() override
    {
        SandboxFixture::SetUp();
        if (IsSkipped())
            return;
        reference(Appliance());
    }

    void reference(const Appliance &appliance)
    {
        appliance_ = appliance;
        Sandbox clean;
        appliance_.build(clean);
        old_flash_ = read_flash(clean, appliance_.flash.partitions.size());
        const RunResult r = run_updater(clean);
        ASSERT_EQ(r.status, 0) << dump(clean, r);
        new_flash_ = read_flash(clean, appliance_.flash.partitions.size());
        journal_ = sim_journal(clean);
    }

    // Numbers (from 1) of the clean run's kernel calls from the first that changes the flash's
    // layout or bytes to the last FIS entry or format.
    std::vector<size_t> flash_phase() const
    {
        size_t first = 0, last = 0;
        for (size_t i = 0; i < journal_.size(); ++i) {
            const std::string &line = journal_[i];
            const bool changes = line.rfind("mtd-modify-", 0) == 0 || line.rfind("mtd-erase", 0) == 0 ||
                                 line.rfind("msys-format", 0) == 0 || line.rfind("msys-repartition", 0) == 0;
            if (changes && first == 0)
                first = i + 1;
            if (changes)
                last = i + 1;
        }
        std::vector<size_t> calls;
        for (size_t n = first; n != 0 && n <= last; ++n)
            calls.push_back(n);
        return calls;
    }

    // Killed after kernel call n (or by extra faults), rebooted; the sandbox is ready for the second run.
    void interrupt(Sandbox &sb, size_t n, const std::string &fault = "")
    {
        appliance_.build(sb);
        add_sim_state(sb, fault.empty() ? "fault kill op=* target=* nth=" + std::to_string(n) : fault);
        const RunResult first = run_updater(sb);
        ASSERT_TRUE(first.signalled) << "call " << n << "\n" << dump(sb, first);
        // A record means the flash may be half new: the backup must hold the old partitions whole.
        if (sb.exists(kRecord)) {
            for (size_t i = 0; i < appliance_.flash.partitions.size(); ++i) {
                const std::string copy = std::string(kBackup) + "/mtd_" + appliance_.flash.partitions[i].name;
                EXPECT_EQ(sb.read_if(copy), old_flash_[i]) << "call " << n << ": " << copy;
            }
        }
        reboot_flash(sb);
    }

    // The second run: 0 and the new flash, or 20 and the old one; the backup never made again
    // over a kept one, and gone at the end.
    int run_again(Sandbox &sb, const std::string &what)
    {
        const bool recorded = sb.exists(kRecord);
        const int backups = count_messages(sb, "UPDTBackupOldPartition(");
        const RunResult second = run_updater(sb);
        const FlashBytes now = read_flash(sb, appliance_.flash.partitions.size());
        if (second.status == 0) {
            EXPECT_EQ(now, new_flash_) << what << ": 0 with differing" << differing(now, new_flash_) << "\n"
                                       << dump(sb, second);
        } else {
            EXPECT_EQ(second.status, kFlashFailed) << what << "\n" << dump(sb, second);
            EXPECT_EQ(now, old_flash_) << what << ": " << second.status << " with differing"
                                       << differing(now, old_flash_) << "\n" << dump(sb, second);
        }
        if (recorded) {
            EXPECT_EQ(count_messages(sb, "UPDTBackupOldPartition("), backups) << what << ": backed up again";
            const char *told = second.status == 0 ? "\tResume the interrupted flash update...\n"
                                                  : "\tRestore the flash from the backup of the interrupted update...\n";
            EXPECT_NE(sb.read(kLogFile).find(told), std::string::npos) << what << "\n" << dump(sb, second);
        }
        EXPECT_FALSE(sb.exists(kRecord)) << what;
        EXPECT_FALSE(sb.exists(kBackup)) << what;
        return second.status;
    }

    Appliance appliance_;
    FlashBytes old_flash_;
    FlashBytes new_flash_;
    std::vector<std::string> journal_;
};

TEST_F(InterruptedUpdate, KilledAfterEveryFlashCallTheSamePackageCompletesTheUpdate)
{
    const std::vector<size_t> calls = flash_phase();
    ASSERT_GT(calls.size(), 30u) << ::testing::PrintToString(journal_);
    for (const size_t n : calls) {
        Sandbox sb;
        ASSERT_NO_FATAL_FAILURE(interrupt(sb, n));
        EXPECT_EQ(run_again(sb, "killed after " + journal_[n - 1]), 0);
    }
}

TEST_F(InterruptedUpdate, KilledDuringTheBackupTheNextRunStartsAfresh)
{
    // dd copies part of the third partition, then the power goes.
    for (const int call : {1, 3}) {
        Sandbox sb;
        sb.write("/usr/local/libexec/dd", host_file("/bin/dd"), 0755);
        sb.fake_tool("/bin/dd", tool_script("if [ \"$CALL\" = " + std::to_string(call) +
                                            " ] && [ ! -e /tmp/rebooted ]; then /usr/local/libexec/dd \"$@\" "
                                            "count=1 2>/dev/null; kill -KILL $PPID; exit 1; fi\n"
                                            "exec /usr/local/libexec/dd \"$@\""));
        ASSERT_NO_FATAL_FAILURE(interrupt(sb, 0, "# no kernel fault"));
        EXPECT_FALSE(sb.exists(kRecord));
        sb.write("/tmp/rebooted", "");
        EXPECT_EQ(run_again(sb, "killed in backup copy " + std::to_string(call)), 0);
    }
}

TEST_F(InterruptedUpdate, AnotherPackageRestoresTheOldFlashFromTheBackup)
{
    const std::vector<size_t> calls = flash_phase();
    ASSERT_FALSE(calls.empty());
    // After the first change, in the middle (the directory half new), after the last entry.
    for (const size_t n : {calls.front(), calls[calls.size() / 2], calls.back()}) {
        Sandbox sb;
        ASSERT_NO_FATAL_FAILURE(interrupt(sb, n));
        sb.write(std::string(kPackageDir) + "/zImage", pattern("another zImage", 4 * B + 2000));
        EXPECT_EQ(run_again(sb, "other package after " + journal_[n - 1]), kFlashFailed);
    }
}

TEST_F(InterruptedUpdate, UnreadableRecordChangesNothingAndKeepsTheBackup)
{
    const std::vector<size_t> calls = flash_phase();
    ASSERT_FALSE(calls.empty());
    Sandbox sb;
    ASSERT_NO_FATAL_FAILURE(interrupt(sb, calls[calls.size() / 2]));
    sb.write(kRecord, "layout=\"fis\"\nrow=\"damaged\"\n");
    const auto changes = [&sb] {
        int n = 0;
        for (const std::string &line : sim_journal(sb))
            n += line.rfind("mtd-erase", 0) == 0 || line.rfind("mtd-modify-", 0) == 0;
        return n;
    };
    const int before = changes();
    const RunResult second = run_updater(sb);
    EXPECT_EQ(second.status, kFlashFailed) << dump(sb, second);
    EXPECT_EQ(changes(), before) << dump(sb, second);
    EXPECT_TRUE(sb.exists(kRecord));
    for (size_t i = 0; i < old_flash_.size(); ++i)
        EXPECT_EQ(sb.read_if(std::string(kBackup) + "/mtd_" + appliance_.flash.partitions[i].name), old_flash_[i]);
    EXPECT_NE(sb.read(kLogFile).find("\tThe interrupted flash update can neither be resumed nor restored\n"),
              std::string::npos);
}

TEST_F(InterruptedUpdate, SingleDeviceReformattedThenKilledIsCompletedOrRestored)
{
    ASSERT_NO_FATAL_FAILURE(reference(Appliance::single_device()));
    const std::vector<size_t> calls = flash_phase();
    ASSERT_EQ(calls.size(), 2u) << ::testing::PrintToString(journal_);  // format, re-partition
    for (const size_t n : calls) {
        Sandbox same;
        ASSERT_NO_FATAL_FAILURE(interrupt(same, n));
        EXPECT_EQ(run_again(same, "single device, killed after " + journal_[n - 1]), 0);
        Sandbox other;
        ASSERT_NO_FATAL_FAILURE(interrupt(other, n));
        other.write(std::string(kPackageDir) + "/zImage", pattern("another zImage", 16 * B + 100));
        EXPECT_EQ(run_again(other, "single device, other package after " + journal_[n - 1]), kFlashFailed);
    }
}

} // namespace
