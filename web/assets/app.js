// Small helpers of the pages; no data reaches a script through the page.
document.addEventListener('DOMContentLoaded', () => {
  for (const a of document.querySelectorAll('[data-back]')) {
    a.addEventListener('click', (e) => { e.preventDefault(); history.back(); });
  }
});
