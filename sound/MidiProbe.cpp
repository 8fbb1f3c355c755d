/*
 * Finds a MIDI output port through the ALSA sequencer, connects a port of our own to it and sends
 * it short MIDI messages. CMidiOut holds a Sequencer only while it is open, so a null seq_ means
 * closed and sending or closing then answers FALSE. ChannelMsg packs its bytes for ShortMsg, which
 * checks them and passes them to Sequencer::Send. CMidiSequencer opens and closes the output once,
 * just to record whether that worked.
 */
#include "sound/MidiProbe.h"

#include <alsa/asoundlib.h>

namespace {

// The probe reports nothing: ALSA's own complaints (no sequencer, an unusable
// configuration) are not printed while the output is opened.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Bytes of a MIDI message by its status byte; 0 for a byte that starts none.
int MessageLength(uint8_t status) {
    // A data byte cannot lead, so running status is not accepted. For example 0x93 gives 3 bytes,
    // 0xC5 gives 2 and 0xE0 gives 3.
    if (status < 0x80) return 0;
    if (status < 0xC0) return 3;
    if (status < 0xE0) return 2;
    if (status < 0xF0) return 3;
    switch (status) {
        case 0xF1:
        case 0xF3: return 2;
        case 0xF2: return 3;
        case 0xF6:
        case 0xF8:
        case 0xFA:
        case 0xFB:
        case 0xFC:
        case 0xFE:
        case 0xFF: return 1;
        default: return 0;  // system exclusive and undefined bytes are no short message
    }
}

}  // namespace

bool IsMidiOutputPort(int client, int ownClient, unsigned capability, unsigned type) {
    const unsigned wanted = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    if (client == SND_SEQ_CLIENT_SYSTEM || client == ownClient) return false;
    // Both write bits must be present, since the port is reached by subscribing to it; a port
    // marked as not for export is passed over.
    if ((capability & wanted) != wanted || (capability & SND_SEQ_PORT_CAP_NO_EXPORT) != 0) return false;
    return (type & SND_SEQ_PORT_TYPE_MIDI_GENERIC) != 0;
}

// Owns the ALSA handles. Open may fail at any step and leave the rest unset, so the destructor
// tests each one; port is 0 or above there only if the connection to dest was made.
struct CMidiOut::Sequencer {
    snd_seq_t* handle = nullptr;
    snd_midi_event_t* encoder = nullptr;
    int port = -1;
    snd_seq_addr_t dest{};

    ~Sequencer() {
        if (handle && port >= 0) {
            snd_seq_disconnect_to(handle, port, dest.client, dest.port);
            snd_seq_delete_simple_port(handle, port);
        }
        if (encoder) snd_midi_event_free(encoder);
        if (handle) snd_seq_close(handle);
    }

    // The `index`-th MIDI output port of the sequencer, in client and port order.
    bool Find(uint32_t index) {
        snd_seq_client_info_t* client = nullptr;
        snd_seq_port_info_t* info = nullptr;
        if (snd_seq_client_info_malloc(&client) < 0) return false;
        if (snd_seq_port_info_malloc(&info) < 0) {
            snd_seq_client_info_free(client);
            return false;
        }
        const int own = snd_seq_client_id(handle);
        bool found = false;
        uint32_t seen = 0;
        // ALSA's queries step to the next higher number, so -1 starts before the first client, and
        // likewise for the ports below.
        snd_seq_client_info_set_client(client, -1);
        while (!found && snd_seq_query_next_client(handle, client) >= 0) {
            const int id = snd_seq_client_info_get_client(client);
            snd_seq_port_info_set_client(info, id);
            snd_seq_port_info_set_port(info, -1);
            while (!found && snd_seq_query_next_port(handle, info) >= 0) {
                if (!IsMidiOutputPort(id, own, snd_seq_port_info_get_capability(info),
                                      snd_seq_port_info_get_type(info)))
                    continue;
                // Only ports that passed the test are counted: with index 1 the first match raises
                // seen to 1 and is skipped, the second is taken.
                if (seen++ != index) continue;
                dest.client = static_cast<unsigned char>(id);
                dest.port = static_cast<unsigned char>(snd_seq_port_info_get_port(info));
                found = true;
            }
        }
        snd_seq_port_info_free(info);
        snd_seq_client_info_free(client);
        return found;
    }

    bool Open(uint32_t deviceId) {
        if (snd_seq_open(&handle, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
            handle = nullptr;
            return false;
        }
        snd_seq_set_client_name(handle, "TaleLoom");
        // The mapper id takes the first port found, the same as id 0.
        if (!Find(deviceId == kMidiMapper ? 0 : deviceId)) return false;
        port = snd_seq_create_simple_port(handle, "TaleLoom MIDI out",
                                          SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                          SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (port < 0) return false;
        if (snd_seq_connect_to(handle, port, dest.client, dest.port) < 0) {
            snd_seq_delete_simple_port(handle, port);
            // Keeps the destructor from disconnecting and deleting a port that is already gone.
            port = -1;
            return false;
        }
        return snd_midi_event_new(16, &encoder) >= 0;
    }

    bool Send(const uint8_t* bytes, int length) {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        // The encoder keeps state between calls; the reset makes each message stand alone.
        snd_midi_event_reset_encode(encoder);
        if (snd_midi_event_encode(encoder, bytes, length, &ev) != length || ev.type == SND_SEQ_EVENT_NONE)
            return false;
        snd_seq_ev_set_source(&ev, static_cast<unsigned char>(port));
        // Addressed to the subscribers of our port, which is how it reaches dest; direct delivery
        // bypasses any queue.
        snd_seq_ev_set_subs(&ev);
        snd_seq_ev_set_direct(&ev);
        return snd_seq_event_output_direct(handle, &ev) >= 0;
    }
};

CMidiOut::CMidiOut() = default;

CMidiOut::~CMidiOut() { Close(); }

plat::BOOL CMidiOut::Open(uint32_t deviceId) {
    if (seq_) {
        // Opening the same device again keeps the connection; another id closes the old one first.
        if (deviceId_ == deviceId) return plat::TRUE;
        Close();
    }
    deviceId_ = deviceId;
    auto seq = std::make_unique<Sequencer>();
    // The handler is global to the library, so it is replaced only for the attempt. A failed
    // Sequencer is destroyed before the default returns, which keeps its cleanup quiet too.
    snd_lib_error_set_handler(QuietAlsaError);
    const bool opened = seq->Open(deviceId);
    if (!opened) seq.reset();
    snd_lib_error_set_handler(nullptr);
    if (!opened) return plat::FALSE;
    seq_ = std::move(seq);
    return plat::TRUE;
}

plat::BOOL CMidiOut::Close() {
    if (!seq_) return plat::FALSE;
    // Controller 123 turns all notes off on each of the 16 channels. This and the two messages
    // below must go out before seq_ is reset, because ShortMsg sends nothing without it.
    for (uint8_t channel = 0; channel < 16; ++channel)
        ChannelMsg(static_cast<uint8_t>(0xB0 + channel), 123, 0);
    ShortMsg(0xFC);
    ShortMsg(0xFF);
    snd_seq_drop_output(seq_->handle);
    seq_.reset();
    return plat::TRUE;
}

plat::BOOL CMidiOut::ShortMsg(uint32_t message) {
    if (!seq_) return plat::FALSE;
    // The status is the lowest byte: 0x007F3C90 becomes 90 3C 7F. The top byte is ignored, and
    // only the data bytes the status calls for are checked and sent.
    const uint8_t bytes[3] = {static_cast<uint8_t>(message), static_cast<uint8_t>(message >> 8),
                              static_cast<uint8_t>(message >> 16)};
    const int length = MessageLength(bytes[0]);
    for (int i = 1; i < length; ++i)
        if (bytes[i] >= 0x80) return plat::FALSE;
    return length > 0 && seq_->Send(bytes, length) ? plat::TRUE : plat::FALSE;
}

plat::BOOL CMidiOut::ChannelMsg(uint8_t status, uint8_t data1, uint8_t data2) {
    return ShortMsg(uint32_t(status) | uint32_t(data1) << 8 | uint32_t(data2) << 16);
}

CMidiSequencer::CMidiSequencer() {
    deviceOpened = midiOut.Open(CMidiOut::kMidiMapper) ? 1 : 0;
    midiOut.Close();
}
