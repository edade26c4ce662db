/* The few ALSA sequencer calls Qtractor makes, answered without a kernel
 * sequencer (machines without /dev/snd): the client opens, owns no ports
 * anyone sees, and never receives an event. Reading a port's info succeeds:
 * Qtractor opens its MIDI bus only then, and without it closes its whole
 * engine, JACK client and ports too. scripts/qtractor-clap-session.sh
 * builds it and preloads it into Qtractor; every call not taking the
 * sequencer handle still goes to the real libasound. */
#include <errno.h>
#include <stddef.h>

static char handle[256];

int snd_seq_open(void** seq, const char* name, int streams, int mode) {
  (void)name; (void)streams; (void)mode;
  *seq = handle;
  return 0;
}
int snd_seq_close(void* seq) { (void)seq; return 0; }
int snd_seq_client_id(void* seq) { (void)seq; return 128; }
int snd_seq_set_client_name(void* seq, const char* name) { (void)seq; (void)name; return 0; }
int snd_seq_alloc_queue(void* seq) { (void)seq; return 0; }
int snd_seq_free_queue(void* seq, int q) { (void)seq; (void)q; return 0; }
int snd_seq_control_queue(void* seq, int q, int type, int value, void* ev) { (void)seq; (void)q; (void)type; (void)value; (void)ev; return 0; }
int snd_seq_create_simple_port(void* seq, const char* name, unsigned caps, unsigned type) { (void)seq; (void)name; (void)caps; (void)type; return 0; }
int snd_seq_delete_simple_port(void* seq, int port) { (void)seq; (void)port; return 0; }
int snd_seq_drain_output(void* seq) { (void)seq; return 0; }
int snd_seq_drop_input(void* seq) { (void)seq; return 0; }
int snd_seq_drop_output(void* seq) { (void)seq; return 0; }
int snd_seq_event_input(void* seq, void** ev) { (void)seq; if (ev) *ev = NULL; return -EAGAIN; }
int snd_seq_event_input_pending(void* seq, int fetch) { (void)seq; (void)fetch; return 0; }
int snd_seq_event_output(void* seq, void* ev) { (void)seq; (void)ev; return 0; }
int snd_seq_event_output_direct(void* seq, void* ev) { (void)seq; (void)ev; return 0; }
int snd_seq_get_any_client_info(void* seq, int client, void* info) { (void)seq; (void)client; (void)info; return -ENOENT; }
int snd_seq_get_any_port_info(void* seq, int client, int port, void* info) { (void)seq; (void)client; (void)port; (void)info; return -ENOENT; }
int snd_seq_get_port_info(void* seq, int port, void* info) { (void)seq; (void)port; (void)info; return 0; }
int snd_seq_set_port_info(void* seq, int port, void* info) { (void)seq; (void)port; (void)info; return 0; }
int snd_seq_get_queue_status(void* seq, int q, void* status) { (void)seq; (void)q; (void)status; return -EINVAL; }
int snd_seq_get_queue_tempo(void* seq, int q, void* tempo) { (void)seq; (void)q; (void)tempo; return -EINVAL; }
int snd_seq_set_queue_tempo(void* seq, int q, void* tempo) { (void)seq; (void)q; (void)tempo; return 0; }
int snd_seq_set_queue_timer(void* seq, int q, void* timer) { (void)seq; (void)q; (void)timer; return 0; }
int snd_seq_poll_descriptors_count(void* seq, short events) { (void)seq; (void)events; return 0; }
int snd_seq_poll_descriptors(void* seq, void* fds, unsigned space, short events) { (void)seq; (void)fds; (void)space; (void)events; return 0; }
int snd_seq_query_next_client(void* seq, void* info) { (void)seq; (void)info; return -ENOENT; }
int snd_seq_query_next_port(void* seq, void* info) { (void)seq; (void)info; return -ENOENT; }
int snd_seq_query_port_subscribers(void* seq, void* subs) { (void)seq; (void)subs; return -ENOENT; }
int snd_seq_remove_events(void* seq, void* rm) { (void)seq; (void)rm; return 0; }
int snd_seq_subscribe_port(void* seq, void* sub) { (void)seq; (void)sub; return 0; }
int snd_seq_unsubscribe_port(void* seq, void* sub) { (void)seq; (void)sub; return 0; }
