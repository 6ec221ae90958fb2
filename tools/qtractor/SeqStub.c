// A sequencer for Qtractor on a machine whose kernel has none (no /dev/snd/seq, as in a container):
// preloaded, it answers the sequencer calls Qtractor makes on its handle as a sequencer with no
// other clients and no MIDI traffic would, so that Qtractor starts its audio engine and plays or
// exports a session. The calls on plain info records are left to the ALSA library.
//   cc -shared -fPIC -o seqstub.so SeqStub.c    LD_PRELOAD=./seqstub.so qtractor
#include <alsa/asoundlib.h>

#include <errno.h>
#include <unistd.h>

// Only the address is used: every open hands out this same pointer, and none of these functions
// reads through it.
static int fakeHandle;
// Made on the first open and never written, so its read end never becomes readable and a poll on
// it only waits; -1 means not made yet.
static int quietPipe[2] = { -1, -1 };
// Starts at 0 and only grows, so ports get 0, 1, 2 and so on, and a deleted port's number is never
// given out again.
static int nextPort;

// A failed pipe gives the negative errno, in the ALSA manner of negative error codes; a later open
// tries the pipe again.
int snd_seq_open (snd_seq_t** seq, const char* name, int streams, int mode)
{
    (void) name, (void) streams, (void) mode;
    if (quietPipe[0] < 0 && pipe (quietPipe) != 0)
        return -errno;
    *seq = (snd_seq_t*) &fakeHandle;
    return 0;
}

// The pipe stays open, so a second open reuses it.
int snd_seq_close (snd_seq_t* seq) { (void) seq; return 0; }
int snd_seq_set_client_name (snd_seq_t* seq, const char* name) { (void) seq, (void) name; return 0; }
int snd_seq_client_id (snd_seq_t* seq) { (void) seq; return 128; }
// Every queue is 0, and the queue calls below accept it and do nothing.
int snd_seq_alloc_queue (snd_seq_t* seq) { (void) seq; return 0; }
int snd_seq_free_queue (snd_seq_t* seq, int q) { (void) seq, (void) q; return 0; }
int snd_seq_control_queue (snd_seq_t* seq, int q, int type, int value, snd_seq_event_t* ev)
{
    (void) seq, (void) q, (void) type, (void) value, (void) ev;
    return 0;
}
// Each call returns the next number from nextPort, whatever the name, caps or type.
int snd_seq_create_simple_port (snd_seq_t* seq, const char* name, unsigned int caps, unsigned int type)
{
    (void) seq, (void) name, (void) caps, (void) type;
    return nextPort++;
}
int snd_seq_delete_simple_port (snd_seq_t* seq, int port) { (void) seq, (void) port; return 0; }
int snd_seq_drain_output (snd_seq_t* seq) { (void) seq; return 0; }
int snd_seq_drop_input (snd_seq_t* seq) { (void) seq; return 0; }
int snd_seq_drop_output (snd_seq_t* seq) { (void) seq; return 0; }
// Reports an empty input as a non-blocking read would, with no event and -EAGAIN.
int snd_seq_event_input (snd_seq_t* seq, snd_seq_event_t** ev) { (void) seq; *ev = NULL; return -EAGAIN; }
int snd_seq_event_input_pending (snd_seq_t* seq, int fetch) { (void) seq, (void) fetch; return 0; }
int snd_seq_event_output (snd_seq_t* seq, snd_seq_event_t* ev) { (void) seq, (void) ev; return 0; }
int snd_seq_event_output_direct (snd_seq_t* seq, snd_seq_event_t* ev) { (void) seq, (void) ev; return 0; }
// No client or port can be looked up, so the sequencer appears to have no others.
int snd_seq_get_any_client_info (snd_seq_t* seq, int client, snd_seq_client_info_t* info)
{
    (void) seq, (void) client, (void) info;
    return -ENOENT;
}
int snd_seq_get_any_port_info (snd_seq_t* seq, int client, int port, snd_seq_port_info_t* info)
{
    (void) seq, (void) client, (void) port, (void) info;
    return -ENOENT;
}
// Reports success but leaves the caller's info record as it was.
int snd_seq_get_port_info (snd_seq_t* seq, int port, snd_seq_port_info_t* info)
{
    (void) seq, (void) port, (void) info;
    return 0;
}
int snd_seq_set_port_info (snd_seq_t* seq, int port, snd_seq_port_info_t* info)
{
    (void) seq, (void) port, (void) info;
    return 0;
}
int snd_seq_get_queue_status (snd_seq_t* seq, int q, snd_seq_queue_status_t* status)
{
    (void) seq, (void) q, (void) status;
    return 0;
}
int snd_seq_get_queue_tempo (snd_seq_t* seq, int q, snd_seq_queue_tempo_t* tempo)
{
    (void) seq, (void) q, (void) tempo;
    return 0;
}
int snd_seq_set_queue_tempo (snd_seq_t* seq, int q, snd_seq_queue_tempo_t* tempo)
{
    (void) seq, (void) q, (void) tempo;
    return 0;
}
int snd_seq_set_queue_timer (snd_seq_t* seq, int q, snd_seq_queue_timer_t* timer)
{
    (void) seq, (void) q, (void) timer;
    return 0;
}
// One descriptor, matching what snd_seq_poll_descriptors fills.
int snd_seq_poll_descriptors_count (snd_seq_t* seq, short events) { (void) seq, (void) events; return 1; }
int snd_seq_poll_descriptors (snd_seq_t* seq, struct pollfd* pfds, unsigned int space, short events)
{
    (void) seq;
    // With no room nothing is filled, and 0 is returned.
    if (space < 1)
        return 0;
    // The silent pipe's read end, so a poll loop blocks until its timeout; revents is cleared so
    // no event shows as pending.
    pfds[0].fd = quietPipe[0];
    pfds[0].events = events;
    pfds[0].revents = 0;
    return 1;
}
// Ends any enumeration at once, so listing clients or ports finds nothing.
int snd_seq_query_next_client (snd_seq_t* seq, snd_seq_client_info_t* info) { (void) seq, (void) info; return -ENOENT; }
int snd_seq_query_next_port (snd_seq_t* seq, snd_seq_port_info_t* info) { (void) seq, (void) info; return -ENOENT; }
int snd_seq_query_port_subscribers (snd_seq_t* seq, snd_seq_query_subscribe_t* subs)
{
    (void) seq, (void) subs;
    return -ENOENT;
}
int snd_seq_remove_events (snd_seq_t* seq, snd_seq_remove_events_t* rmp) { (void) seq, (void) rmp; return 0; }
int snd_seq_subscribe_port (snd_seq_t* seq, snd_seq_port_subscribe_t* sub) { (void) seq, (void) sub; return 0; }
int snd_seq_unsubscribe_port (snd_seq_t* seq, snd_seq_port_subscribe_t* sub) { (void) seq, (void) sub; return 0; }
