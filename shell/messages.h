// Commands the pages and the worker exchange. Neither is borne by a control;
// both arrive as WM_COMMAND with the id in the low word and 0 as lParam.
#pragma once

// Progress page -> itself, posted while it initialises, so that it arrives
// once the page is shown: start the worker thread.
const int ID_START_WORKER = 112;
// Worker -> progress page, by SendMessage as the worker's last act: the run
// is over; its result, error text and list of written files are in place.
const int ID_WORKER_DONE = 116;
