// Signal handlers (coming with the window).
