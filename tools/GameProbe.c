/* Preloaded into the game (LD_PRELOAD) to watch its main loop from outside, without
 * a change to the game: it wraps four Allegro calls.
 *
 *   al_create_display the window; see TORVANE_PROBE_FIRST_FRAME.
 *   al_flip_display   one call per pass of the main loop: the pass's frame.
 *   al_wait_for_event on the timer's own thread, every tick of a 60 Hz Allegro timer.
 *   al_start_timer    the start of the 60 Hz timer: the game is built and its clock
 *                     runs from then on.
 *
 * The main loop runs one step in each pass that takes at least one timer event and
 * draws one frame per pass, so a frame after which a tick has arrived marks one
 * step; the ticks that arrived meanwhile and ran no step are the ones it dropped.
 *
 * Environment:
 *   TORVANE_PROBE_EXIT_AT_FRAME=N  end the process (exit code 0) as soon as the Nth
 *                                  frame has been flipped, printing nothing.
 *   TORVANE_PROBE_DIR=DIR          measure from the first frame after DIR/start
 *                                  appears to the first frame after DIR/stop appears,
 *                                  and write the figures to DIR/report.
 *   TORVANE_PROBE_FIRST_FRAME=FILE write to FILE, once the first frame is flipped,
 *                                  what it was: how many pixels of the new window's
 *                                  frame the probe painted white, whether the 60 Hz
 *                                  timer had started by then, and how many of the
 *                                  first frame's pixels were not black (read back
 *                                  before the flip), as the lines "painted_pixels N",
 *                                  "timer_started 0|1" and "lit_pixels N" (N is -1
 *                                  when the frame could not be read).
 *                                  A new back buffer is black already, so a frame
 *                                  flipped without being cleared would look cleared
 *                                  to black; painted white as the window is made, it
 *                                  shows white unless the game clears it itself.
 *                                  Only this report paints, and only what the game's
 *                                  own first frame must cover: a game that clears
 *                                  its window shows what it shows without the probe.
 */
#define _GNU_SOURCE
#include <allegro5/allegro.h>

#include <dlfcn.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static atomic_long ticks;
static atomic_int timer_started;
static void (*real_flip)(void);
static void (*real_wait)(ALLEGRO_EVENT_QUEUE*, ALLEGRO_EVENT*);
static void (*real_start_timer)(ALLEGRO_TIMER*);
static ALLEGRO_DISPLAY* (*real_create_display)(int, int);

__attribute__((constructor)) static void find_real_calls(void) {
  real_flip = (void (*)(void))dlsym(RTLD_NEXT, "al_flip_display");
  real_wait = (void (*)(ALLEGRO_EVENT_QUEUE*, ALLEGRO_EVENT*))dlsym(RTLD_NEXT, "al_wait_for_event");
  real_start_timer = (void (*)(ALLEGRO_TIMER*))dlsym(RTLD_NEXT, "al_start_timer");
  real_create_display = (ALLEGRO_DISPLAY * (*)(int, int)) dlsym(RTLD_NEXT, "al_create_display");
}

/* The game's timer, told from any other by its speed of 1/60 s a tick. */
static int game_timer(ALLEGRO_TIMER* timer) {
  const double speed = al_get_timer_speed(timer);
  return speed > 0.0165 && speed < 0.0168;
}

struct snapshot {
  long frames, steps, ticks;
  double wall, cpu;
};

static long frames;
static long steps;
static long ticks_at_last_frame;
static int started, stopped;
static struct snapshot start;

static double clock_seconds(clockid_t id) {
  struct timespec t;
  clock_gettime(id, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static int exists(const char* dir, const char* name) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", dir, name);
  return access(path, F_OK) == 0;
}

static struct snapshot take(void) {
  struct snapshot s = {frames, steps, atomic_load(&ticks), clock_seconds(CLOCK_MONOTONIC),
                       clock_seconds(CLOCK_THREAD_CPUTIME_ID)};
  return s;
}

static void report(const char* dir, struct snapshot end) {
  char path[4096];
  snprintf(path, sizeof path, "%s/report", dir);
  FILE* out = fopen(path, "w");
  if (!out) return;
  const double seconds = end.wall - start.wall;
  const long n = end.steps - start.steps;
  fprintf(out, "seconds %.3f\n", seconds);
  fprintf(out, "ticks %ld\n", end.ticks - start.ticks);
  fprintf(out, "steps %ld\n", n);
  fprintf(out, "frames %ld\n", end.frames - start.frames);
  fprintf(out, "steps_per_second %.2f\n", n / seconds);
  fprintf(out, "ticks_per_second %.2f\n", (end.ticks - start.ticks) / seconds);
  fprintf(out, "main_thread_cpu_seconds %.3f\n", end.cpu - start.cpu);
  fprintf(out, "main_thread_cpu_ms_per_step %.3f\n", n > 0 ? 1000.0 * (end.cpu - start.cpu) / n : 0.0);
  fclose(out);
}

/* The pixels of the display's back buffer whose colour is not black; alpha is
 * left out, since the window shows none. */
static long lit_pixels(ALLEGRO_DISPLAY* display) {
  ALLEGRO_BITMAP* frame = display ? al_get_backbuffer(display) : NULL;
  if (!frame || !al_lock_bitmap(frame, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY)) return -1;
  long lit = 0;
  const int w = al_get_bitmap_width(frame);
  const int h = al_get_bitmap_height(frame);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char r, g, b;
      al_unmap_rgb(al_get_pixel(frame, x, y), &r, &g, &b);
      if (r || g || b) ++lit;
    }
  }
  al_unlock_bitmap(frame);
  return lit;
}

static long painted_pixels;

static void report_first_frame(const char* path, int timer_running, long lit) {
  FILE* out = fopen(path, "w");
  if (!out) return;
  fprintf(out, "painted_pixels %ld\ntimer_started %d\nlit_pixels %ld\n", painted_pixels, timer_running, lit);
  fclose(out);
}

void al_flip_display(void) {
  const char* first_frame = frames == 0 ? getenv("TORVANE_PROBE_FIRST_FRAME") : NULL;
  const int timer_running = atomic_load(&timer_started);
  const long lit = first_frame ? lit_pixels(al_get_current_display()) : 0;
  real_flip();
  ++frames;
  if (first_frame) report_first_frame(first_frame, timer_running, lit);
  const long now = atomic_load(&ticks);
  if (now != ticks_at_last_frame) ++steps;
  ticks_at_last_frame = now;

  static long exit_at = -1;
  if (exit_at < 0) {
    const char* text = getenv("TORVANE_PROBE_EXIT_AT_FRAME");
    exit_at = text ? atol(text) : 0;
  }
  if (exit_at > 0 && frames >= exit_at) _exit(0);

  const char* dir = getenv("TORVANE_PROBE_DIR");
  if (!dir || stopped) return;
  if (!started && exists(dir, "start")) {
    start = take();
    started = 1;
  } else if (started && exists(dir, "stop")) {
    report(dir, take());
    stopped = 1;
  }
}

void al_wait_for_event(ALLEGRO_EVENT_QUEUE* queue, ALLEGRO_EVENT* event) {
  real_wait(queue, event);
  /* Without an event to fill, the event stays in the queue and is not looked at. */
  if (event && event->type == ALLEGRO_EVENT_TIMER && game_timer(event->timer.source)) atomic_fetch_add(&ticks, 1);
}

void al_start_timer(ALLEGRO_TIMER* timer) {
  if (timer && game_timer(timer)) atomic_store(&timer_started, 1);
  real_start_timer(timer);
}

ALLEGRO_DISPLAY* al_create_display(int w, int h) {
  ALLEGRO_DISPLAY* display = real_create_display ? real_create_display(w, h) : NULL;
  if (!display || frames > 0 || !getenv("TORVANE_PROBE_FIRST_FRAME")) return display;
  ALLEGRO_BITMAP* frame = al_get_backbuffer(display);
  if (!frame) return display;
  /* The new display is the thread's target already; the target is put back all the
   * same, so that the game goes on from exactly where Allegro left it. */
  ALLEGRO_BITMAP* target = al_get_target_bitmap();
  al_set_target_bitmap(frame);
  al_clear_to_color(al_map_rgb(255, 255, 255));
  if (target) al_set_target_bitmap(target);
  painted_pixels = lit_pixels(display);
  return display;
}
