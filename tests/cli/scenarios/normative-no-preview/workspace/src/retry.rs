pub fn backoff_delay() {}
