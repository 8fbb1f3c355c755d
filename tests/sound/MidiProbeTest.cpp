// The MIDI output probe: which sequencer ports count as a MIDI output, the answer
// without a sequencer (a child process with an ALSA configuration of its own that
// defines none), and, where the machine has a sequencer, the answer with a port.
#include <alsa/asoundlib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "sound/MidiProbe.h"
#include "support/ScratchDir.h"

namespace {

void Quiet(const char*, int, const char*, int, const char*, ...) {}

TEST(MidiProbeTest, OnlyWritableExportedMidiPortsOfOtherClientsCount) {
    const unsigned w = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    const unsigned midi = SND_SEQ_PORT_TYPE_MIDI_GENERIC;
    struct Case {
        int client;
        unsigned capability, type;
        bool counts;
    };
    const Case cases[] = {
        {14, w | SND_SEQ_PORT_CAP_READ, midi | SND_SEQ_PORT_TYPE_SOFTWARE, true},  // a through port
        {128, w, midi | SND_SEQ_PORT_TYPE_SYNTHESIZER, true},                      // a synthesizer
        {0, w, midi, false},                                                       // the system client
        {129, w, midi, false},                                                     // ourselves
        {20, SND_SEQ_PORT_CAP_WRITE, midi, false},                                 // not subscribable
        {20, SND_SEQ_PORT_CAP_SUBS_WRITE | SND_SEQ_PORT_CAP_READ, midi, false},    // not writable
        {20, w | SND_SEQ_PORT_CAP_NO_EXPORT, midi, false},                         // private
        {20, w, SND_SEQ_PORT_TYPE_APPLICATION, false},                             // no MIDI
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsMidiOutputPort(c.client, 129, c.capability, c.type), c.counts)
            << c.client << " " << c.capability;
}

TEST(MidiProbeTest, NoMessageGoesAnywhereWithoutADevice) {
    CMidiOut out;
    EXPECT_FALSE(out.IsOpen());
    EXPECT_FALSE(out.ShortMsg(0x007F3C90));
    EXPECT_FALSE(out.ChannelMsg(0xB0, 123, 0));
    EXPECT_FALSE(out.Close());
}

TEST(MidiProbeDeathTest, WithoutASequencerTheFlagIsZeroAndNothingIsSaid) {
    ScratchDir dir;
    const std::string config = dir.File("asound.conf");
    std::ofstream(config) << "# no sequencer and no devices\n";
    EXPECT_EXIT(
        {
            setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
            CMidiSequencer probe;
            std::exit(probe.deviceOpened == 0 && !probe.midiOut.IsOpen() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), ::testing::IsEmpty());
}

// Needs the kernel's sequencer: the test offers a MIDI port of its own, so the
// probe finds at least one, and checks the probe let go of it again.
TEST(MidiProbeTest, WithASequencerPortTheFlagIsOneAndThePortIsLetGo) {
    snd_seq_t* seq = nullptr;
    snd_lib_error_set_handler(Quiet);
    const int opened = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0);
    snd_lib_error_set_handler(nullptr);
    if (opened < 0) GTEST_SKIP() << "this machine has no ALSA sequencer";
    const int port =
        snd_seq_create_simple_port(seq, "probe target", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    ASSERT_GE(port, 0);
    {
        CMidiSequencer probe;
        EXPECT_EQ(probe.deviceOpened, 1);
        EXPECT_FALSE(probe.midiOut.IsOpen());
    }
    snd_seq_query_subscribe_t* subs = nullptr;
    ASSERT_GE(snd_seq_query_subscribe_malloc(&subs), 0);
    snd_seq_addr_t root{static_cast<unsigned char>(snd_seq_client_id(seq)), static_cast<unsigned char>(port)};
    snd_seq_query_subscribe_set_root(subs, &root);
    snd_seq_query_subscribe_set_type(subs, SND_SEQ_QUERY_SUBS_WRITE);
    snd_seq_query_subscribe_set_index(subs, 0);
    EXPECT_LT(snd_seq_query_port_subscribers(seq, subs), 0) << "nobody is connected to the port any more";
    snd_seq_query_subscribe_free(subs);
    snd_seq_delete_simple_port(seq, port);
    snd_seq_close(seq);
}

}  // namespace
