// Small helpers of the pages; no data reaches a script through the page.
document.addEventListener('DOMContentLoaded', () => {
  for (const a of document.querySelectorAll('[data-back]')) {
    a.addEventListener('click', (e) => { e.preventDefault(); history.back(); });
  }
  // A running action: its progress lines are fetched until it has finished.
  const job = document.querySelector('.job[data-poll]');
  if (job) {
    const list = job.querySelector('.lines');
    const poll = async () => {
      const r = await fetch('/api/jobs/' + job.dataset.job, { credentials: 'same-origin' });
      if (!r.ok) return;
      const j = await r.json();
      if (j.done) { location.reload(); return; }
      list.replaceChildren(...j.lines.map((l) => { const li = document.createElement('li'); li.textContent = l; return li; }));
      setTimeout(poll, 400);
    };
    setTimeout(poll, 300);
  }
});
