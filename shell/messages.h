// Commands the pages and the worker exchange. None is borne by a control;
// each arrives as WM_COMMAND with the id in the low word and 0 as lParam.
#pragma once

// Progress page -> itself, posted while it initialises, so that it arrives
// once the page is shown: start the worker thread.
const int ID_START_WORKER = 112;
// Worker -> progress page, by SendMessage as the worker's last act: the run
// is over; its result, error text and list of written files are in place.
const int ID_WORKER_DONE = 116;
// Worker -> progress page, posted at most once a frame, and sent when the
// page must show the state before the worker goes on: show the frame that
// the worker handed over (payload/progress_frames.h, ShowProgressFrame).
const int ID_SHOW_PROGRESS = 117;
