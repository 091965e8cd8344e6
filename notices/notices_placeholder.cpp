// Notices arrive with netmail screening.
